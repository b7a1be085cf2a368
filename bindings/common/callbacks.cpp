// The callback type family: constructors that turn a Lua value into a
// callback object, and the trampolines that thunks jump to.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "families.hpp"

namespace vandrel {
namespace {

// Argument kinds: the native type and how it is pushed.
struct X64 {
  using type = uint64_t;
  static void push(lua_State* L, type v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
};
template <typename T>
struct Integer {
  using type = T;
  static void push(lua_State* L, type v) { lua_pushinteger(L, v); }
};
using I32 = Integer<int32_t>;
using U32 = Integer<uint32_t>;
using U16 = Integer<uint16_t>;
using U8 = Integer<uint8_t>;
using I8 = Integer<int8_t>;
struct Bool {
  using type = int32_t;
  static void push(lua_State* L, type v) { lua_pushboolean(L, v != 0); }
};
struct Boolean8 {
  using type = uint8_t;
  static void push(lua_State* L, type v) { lua_pushboolean(L, v != 0); }
};
struct F64 {
  using type = double;
  static void push(lua_State* L, type v) { lua_pushnumber(L, v); }
};
// A structure by value: 8 bytes arrive in their register or slot, any other
// size as the address of the caller's copy. Either way the script gets a
// copy of its own.
template <int N>
struct S {
  using type = std::conditional_t<N == 8, uint64_t, const void*>;
  static void push(lua_State* L, type v) {
    void* copy = lua_newuserdatauv(L, N, 0);
    if constexpr (N == 8)
      std::memcpy(copy, &v, 8);
    else
      std::memcpy(copy, v, N);
  }
};

// Result kinds: the native type, how the Lua result becomes it, and what a
// callback answers when its Lua function fails (or cannot run): the zero
// of its kind.
struct RVoid {
  using type = void;
};
template <typename T>
struct RInteger {
  using type = T;
  static constexpr type failure{};
  static type get(lua_State* L) { return static_cast<T>(lua_tointegerx(L, -1, nullptr)); }
};
using RI32 = RInteger<int32_t>;
using RI64 = RInteger<int64_t>;
using RU16 = RInteger<uint16_t>;
using RU8 = RInteger<uint8_t>;
// The status of an access check (RPC_IF_CALLBACK_FN and the like): a check
// that fails refuses, RPC_S_ACCESS_DENIED, instead of granting with 0.
struct RI32Denied : RI32 {
  static constexpr type failure = 5;
};
struct RCbool {
  using type = bool;
  static constexpr type failure{};
  static type get(lua_State* L) { return lua_tointegerx(L, -1, nullptr) != 0; }
};
struct RBool {
  using type = int32_t;
  static constexpr type failure{};
  static type get(lua_State* L) { return lua_toboolean(L, -1) ? 1 : 0; }
};
struct RBoolean8 {
  using type = uint8_t;
  static constexpr type failure{};
  static type get(lua_State* L) { return lua_toboolean(L, -1) ? 1 : 0; }
};
struct RPtr {
  using type = void*;
  static constexpr type failure{};
  static type get(lua_State* L) { return luaW_topointer(L, -1); }
};

// The state a callback runs on. An object made inside a coroutine runs on
// that coroutine while it is running or normal (it has frames and is not
// suspended); once the coroutine is suspended or dead, its state cannot take
// a call, and the callback runs on the main state instead.
[[gnu::noinline]] lua_State* callback_state(lua_State* L) {
  lua_Debug ar;
  if (lua_status(L) == LUA_OK && lua_getstack(L, 0, &ar)) return L;
  return luaW_mainState;
}

template <typename R, typename... A>
typename R::type trampoline(typename A::type... args) {
  // Both values first: a callback entered later overwrites them.
  lua_State* L = callbackState;
  lua_Integer ref = callbackRef;
  constexpr int n = sizeof...(A);
  constexpr bool results = !std::is_void_v<typename R::type>;
  // The Lua state belongs to the script's thread; a call from any other
  // thread gets the failure result without running Lua.
  if (GetCurrentThreadId() != luaW_scriptThread) {
    if constexpr (results) return R::failure;
    else return;
  }
  if (L != luaW_mainState) L = callback_state(L);
  int top = lua_gettop(L);
  lua_checkstack(L, n + 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, errorHandlerRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  (A::push(L, args), ...);
  if constexpr (results) {
    // After a failure the top holds the error object, whatever the handler
    // did; the callback answers as for a failed call, not by converting it.
    int status = lua_pcallk(L, n, 1, -(n + 2), 0, nullptr);
    typename R::type result = status == LUA_OK ? R::get(L) : R::failure;
    lua_settop(L, top);
    return result;
  } else {
    lua_pcallk(L, n, 0, -(n + 2), 0, nullptr);
    lua_settop(L, top);
  }
}

}  // namespace

#define TRAMPOLINE(name, R, ...) reinterpret_cast<void*>(&trampoline<R __VA_OPT__(, ) __VA_ARGS__>),
void* const trampolines[] = {
#include "trampolines.def"
};
#undef TRAMPOLINE
const uint32_t trampolineCount = sizeof trampolines / sizeof trampolines[0];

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

void setup_callback(lua_State* L, const CallbackType& t, lua_CFunction ctor) {
  lua_pushcfunction(L, ctor);
  lua_setglobal(L, t.name);
  luaL_newmetatable(L, t.name);
  lua_settop(L, -2);
}

}  // namespace vandrel
