// The callback type family: constructors that turn a Lua value into a
// callback object.
#include "callbacks.hpp"

namespace vandrel {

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
