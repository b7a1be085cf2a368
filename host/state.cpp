// The Lua state of the host: on the start-up allocator, seeded as
// luaL_newstate seeds it, with its panic and warning behaviour.
#include <cstdio>
#include <cstring>

#include "host.hpp"
#include "prefetch.hpp"
#include "region.hpp"

int64_t errorHandlerRef;
unsigned long luaW_scriptThread;
lua_State* luaW_mainState;

namespace {

// Where Lua's own library writes its errors.
void write_error(const char* format, const char* text) {
  std::fprintf(stderr, format, text);
  std::fflush(stderr);
}

// As the auxiliary library's own: the message, then back to Lua to abort.
int panic(lua_State* L) {
  const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error object is not a string";
  write_error("PANIC: unprotected error in call to Lua API (%s)\n", msg);
  return 0;
}

// The auxiliary library's warning protocol: "@on" and "@off" switch
// warnings on and off; a message is written in parts until one says it is
// the last.
void warn_off(void* ud, const char* message, int tocont);
void warn_on(void* ud, const char* message, int tocont);
void warn_cont(void* ud, const char* message, int tocont);

bool control(lua_State* L, const char* message, int tocont) {
  if (tocont || *message++ != '@') return false;
  if (std::strcmp(message, "off") == 0)
    lua_setwarnf(L, warn_off, L);
  else if (std::strcmp(message, "on") == 0)
    lua_setwarnf(L, warn_on, L);
  return true;
}

void warn_off(void* ud, const char* message, int tocont) { control(static_cast<lua_State*>(ud), message, tocont); }

void warn_cont(void* ud, const char* message, int tocont) {
  auto* L = static_cast<lua_State*>(ud);
  write_error("%s", message);
  if (tocont) {
    lua_setwarnf(L, warn_cont, L);
  } else {
    write_error("%s", "\n");
    lua_setwarnf(L, warn_on, L);
  }
}

void warn_on(void* ud, const char* message, int tocont) {
  if (control(static_cast<lua_State*>(ud), message, tocont)) return;
  write_error("%s", "Lua warning: ");
  warn_cont(ud, message, tocont);
}

}  // namespace

lua_State* luaW_newstate(int globals, void (*made)(lua_State* L)) {
  region::open();
  lua_State* L = lua_newstate(region::alloc, nullptr, luaL_makeseed(nullptr));
  if (L == nullptr) return nullptr;
  check_hints(L);
  made(L);
  lua_atpanic(L, panic);
  lua_setwarnf(L, warn_off, L);  // warnings start off
  lua_gc(L, LUA_GCSTOP);  // everything made before the script stays alive
  // A globals table sized for every binding, so that it never rehashes.
  lua_createtable(L, 0, globals);
  lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  luaL_openlibs(L);
  return L;
}
