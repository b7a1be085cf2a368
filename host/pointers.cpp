// The two rules by which a Lua value becomes a native address.
#include "host.hpp"

void* luaW_topointer(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TLIGHTUSERDATA:
      return lua_touserdata(L, idx);
    case LUA_TUSERDATA: {
      void* block = lua_touserdata(L, idx);
      // A block made with a user value holds an address; one made without
      // any is the data itself.
      int has_uservalue = lua_getiuservalue(L, idx, 1) != LUA_TNONE;
      lua_settop(L, -2);
      return has_uservalue ? *static_cast<void**>(block) : block;
    }
    default:
      return nullptr;
  }
}

uint64_t luaW_toarg(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? 1 : 0;
    case LUA_TNUMBER:
      // Integers as they are; floats only when integral and in range.
      return static_cast<uint64_t>(lua_tointegerx(L, idx, nullptr));
    case LUA_TSTRING:
      return reinterpret_cast<uint64_t>(lua_tolstring(L, idx, nullptr));
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA:
      return reinterpret_cast<uint64_t>(luaW_topointer(L, idx));
    default:
      return 0;
  }
}
