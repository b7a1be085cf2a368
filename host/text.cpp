// The host's only text conversions: L (UTF-8 to a wide string object), its
// __tostring (wide text back to UTF-8) and memtostr (bytes to a string).
#include <windows.h>

#include "host.hpp"

int luaW_widestring(lua_State* L) {
  const char* text = "";
  int type = lua_type(L, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) text = lua_tolstring(L, -1, nullptr);
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  auto* wide = static_cast<wchar_t*>(lua_newuserdatauv(L, 2 * static_cast<size_t>(n), 0));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, n);
  luaL_getmetatable(L, "L");
  lua_setmetatable(L, -2);
  return 1;
}

int luaW_widetostring(lua_State* L) {
  const wchar_t* wide;
  switch (lua_type(L, -1)) {
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
      wide = static_cast<const wchar_t*>(lua_touserdata(L, -1));
      break;
    default:
      lua_pushliteral(L, "");
      return 1;
  }
  int m = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (m <= 0) {  // no text at that address (NULL)
    lua_pushliteral(L, "");
    return 1;
  }
  auto* utf8 = static_cast<char*>(lua_newuserdatauv(L, static_cast<size_t>(m), 0));
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, m, nullptr, nullptr);
  lua_pushstring(L, utf8);
  return 1;
}

int luaW_memtostr(lua_State* L) {
  const char* p = static_cast<const char*>(luaW_topointer(L, 1));
  if (lua_isinteger(L, 2)) {
    lua_Integer len = lua_tointegerx(L, 2, nullptr);
    if (len == 0)
      lua_pushliteral(L, "");
    else if (p == nullptr)
      lua_pushnil(L);
    else
      lua_pushlstring(L, p, static_cast<size_t>(len));
    return 1;
  }
  if (p == nullptr)
    lua_pushnil(L);
  else
    lua_pushstring(L, p);
  return 1;
}
