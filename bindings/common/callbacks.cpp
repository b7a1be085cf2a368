// The callback type family: constructors that turn a Lua value into a
// callback object, and the choice of the state a callback runs on.
#include "callbacks.hpp"

namespace vandrel {

// An object made inside a coroutine runs on that coroutine while it is
// running or normal (it has frames and is not suspended); once the coroutine
// is suspended or dead, its state cannot take a call, and the callback runs
// on the main state instead.
[[gnu::noinline]] lua_State* callback_state(lua_State* L) {
  lua_Debug ar;
  if (lua_status(L) == LUA_OK && lua_getstack(L, 0, &ar)) return L;
  return luaW_mainState;
}

extern "C" int vandrel_callback_ctor(lua_State* L, const CallbackType* t) {
  if (lua_gettop(L) == 0) lua_pushnil(L);  // no argument: a callback of nil
  void* thunk = luaW_newcallback(trampolines[t->trampoline], L);
  *static_cast<void**>(lua_newuserdatauv(L, sizeof(void*), 1)) = thunk;
  luaL_getmetatable(L, t->name);
  lua_setmetatable(L, -2);
  lua_pushboolean(L, 1);
  lua_setiuservalue(L, -2, 1);
  return 1;
}

}  // namespace vandrel
