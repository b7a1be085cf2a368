// Callback trampolines: one per machine-level signature, instantiated by the
// generated trampoline table from the names of the catalogue
// (trampolines.txt). A thunk jumps here with the native caller's registers
// and stack untouched; the trampoline calls the Lua function the thunk
// recorded and converts its result.
//
// The kinds are named after the generator's codes (vandrel_gen/kinds.py):
// param::<Code> for arguments, ret::<Code> for results, S<N> for a structure
// of N bytes.
#pragma once

#include <windows.h>

#include <cstring>
#include <type_traits>

#include "invoke.hpp"

namespace vandrel {

// Argument kinds: the native type and how it is pushed, as a wrapper pushes
// a result of the kind.
namespace param {

using X64 = res::Int<uint64_t>;
using I32 = res::I32;
using U32 = res::U32;
using U16 = res::U16;
using U8 = res::U8;
using I8 = res::I8;
using Bool = res::Bool;
using Boolean8 = res::Boolean8;
using F64 = res::F64;

// A structure by value: 8 bytes arrive in their register or slot, any other
// size as the address of the caller's copy. Either way the script gets a
// copy of its own.
template <int N>
struct S {
  using native = std::conditional_t<N == 8, uint64_t, const void*>;
  static void push(lua_State* L, native v) {
    void* copy = lua_newuserdatauv(L, N, 0);
    if constexpr (N == 8)
      std::memcpy(copy, &v, 8);
    else
      std::memcpy(copy, v, N);
  }
};

}  // namespace param

// Result kinds: the native type, how the Lua result becomes it, and what a
// callback answers when its Lua function fails (or cannot run): the zero of
// its kind.
namespace ret {

struct Void {
  using native = void;
};
template <typename T>
struct Integer {
  using native = T;
  static constexpr native failure{};
  static native get(lua_State* L) { return static_cast<T>(lua_tointegerx(L, -1, nullptr)); }
};
using I32 = Integer<int32_t>;
using I64 = Integer<int64_t>;
using U16 = Integer<uint16_t>;
using U8 = Integer<uint8_t>;
// The status of an access check (RPC_IF_CALLBACK_FN and the like): a check
// that fails refuses, RPC_S_ACCESS_DENIED, instead of granting with 0.
struct I32_denied : I32 {
  static constexpr native failure = 5;
};
struct Cbool {
  using native = bool;
  static constexpr native failure{};
  static native get(lua_State* L) { return lua_tointegerx(L, -1, nullptr) != 0; }
};
struct Bool {
  using native = int32_t;
  static constexpr native failure{};
  static native get(lua_State* L) { return lua_toboolean(L, -1) ? 1 : 0; }
};
struct Boolean8 {
  using native = uint8_t;
  static constexpr native failure{};
  static native get(lua_State* L) { return lua_toboolean(L, -1) ? 1 : 0; }
};
struct Ptr {
  using native = void*;
  static constexpr native failure{};
  static native get(lua_State* L) { return luaW_topointer(L, -1); }
};

}  // namespace ret

template <typename R, typename... A>
typename R::native trampoline(typename A::native... args) {
  // Both values first: a callback entered later overwrites them.
  lua_State* L = callbackState;
  lua_Integer ref = callbackRef;
  constexpr int n = sizeof...(A);
  constexpr bool results = !std::is_void_v<typename R::native>;
  // The Lua state belongs to the script's thread; a call from any other
  // thread gets the failure result without running Lua.
  if (GetCurrentThreadId() != luaW_scriptThread) {
    if constexpr (results) return R::failure;
    else return;
  }
  // A callback made on a coroutine runs there only while that coroutine is
  // the running one, which is while it makes the native call that entered
  // the callback; in every other case (normal, suspended, dead) its state
  // cannot take the call, and the main state does.
  lua_State* caller = nativeCallState;
  if (L != luaW_mainState && L != caller) L = luaW_mainState;
  int top = lua_gettop(L);
  lua_checkstack(L, n + 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, errorHandlerRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  (A::push(L, args), ...);
  if constexpr (results) {
    // After a failure the top holds the error object, whatever the handler
    // did; the callback answers as for a failed call, not by converting it.
    int status = lua_pcallk(L, n, 1, -(n + 2), 0, nullptr);
    typename R::native result = status == LUA_OK ? R::get(L) : R::failure;
    lua_settop(L, top);
    nativeCallState = caller;
    return result;
  } else {
    lua_pcallk(L, n, 0, -(n + 2), 0, nullptr);
    lua_settop(L, top);
    nativeCallState = caller;
  }
}

}  // namespace vandrel
