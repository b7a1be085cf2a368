// The body of every API wrapper, specialised per machine-level signature:
// resolve the export through the caches, convert the arguments in order,
// call it with its own native signature, push the result.
//
// Structures travel as trivially copyable records of their size, so the
// compiler applies the Windows x64 rules itself: records of 1, 2, 4 and 8
// bytes in a register or slot, others as the address of a caller copy, and
// larger results through a hidden pointer.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "families.hpp"

namespace vandrel {

// Resolves the wrapper's export, raising its error texts; the first call
// of a wrapper comes here, later ones only read the proc cache.
void* resolve_export(lua_State* L, Wrapper* w);

inline void* export_of(lua_State* L, Wrapper* w) {
  if (w->procResolved && w->proc != nullptr) return w->proc;
  return resolve_export(L, w);
}

template <int N>
struct Record {
  unsigned char bytes[N];
};

namespace arg {

struct Ptr {
  using native = uint64_t;
  static native get(lua_State* L, int i) { return luaW_toarg(L, i); }
};
struct Fnptr {
  using native = void*;
  static native get(lua_State* L, int i) { return luaW_topointer(L, i); }
};
template <typename T>
struct Int {
  using native = T;
  static native get(lua_State* L, int i) { return static_cast<T>(lua_tointegerx(L, i, nullptr)); }
};
using I8 = Int<uint8_t>;
using I16 = Int<uint16_t>;
using I32 = Int<uint32_t>;
using I64 = Int<uint64_t>;
struct F32 {
  using native = float;
  static native get(lua_State* L, int i) { return static_cast<float>(lua_tonumberx(L, i, nullptr)); }
};
struct F64 {
  using native = double;
  static native get(lua_State* L, int i) { return lua_tonumberx(L, i, nullptr); }
};
template <int N>
struct S {
  using native = Record<N>;
  static native get(lua_State* L, int i) {
    native r;
    std::memcpy(r.bytes, object_at(L, i, N), N);
    return r;
  }
};

}  // namespace arg

namespace res {

struct Void {};
struct Bool {
  using native = int32_t;
  static void push(lua_State* L, native v) { lua_pushboolean(L, v != 0); }
};
struct Boolean8 {
  using native = uint8_t;
  static void push(lua_State* L, native v) { lua_pushboolean(L, v != 0); }
};
template <typename T>
struct Int {
  using native = T;
  static void push(lua_State* L, native v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
};
using I8 = Int<int8_t>;
using U8 = Int<uint8_t>;
using I16 = Int<int16_t>;
using U16 = Int<uint16_t>;
using I32 = Int<int32_t>;
using U32 = Int<uint32_t>;
using I64 = Int<int64_t>;
struct Ptr {
  using native = void*;
  static void push(lua_State* L, native v) { lua_pushlightuserdata(L, v); }
};
struct F32 {
  using native = float;
  static void push(lua_State* L, native v) { lua_pushnumber(L, v); }
};
struct F64 {
  using native = double;
  static void push(lua_State* L, native v) { lua_pushnumber(L, v); }
};
// A structure result: a new one-element value of its type, as T(1) makes,
// holding the returned bytes; where the type has no global, a string of the
// bytes.
template <int N, const char* Type = nullptr>
struct S {
  using native = Record<N>;
  static void push(lua_State* L, const native& v) {
    if constexpr (Type == nullptr) {
      lua_pushlstring(L, reinterpret_cast<const char*>(v.bytes), N);
    } else {
      std::memcpy(lua_newuserdatauv(L, N, 0), v.bytes, N);
      luaL_getmetatable(L, Type);
      lua_setmetatable(L, -2);
    }
  }
};

}  // namespace res

// The converted arguments: a braced list fills them in order, first to last.
// (Lighter to instantiate than std::tuple, for the same code.)
template <size_t I, typename T>
struct Slot {
  T value;
};
template <typename Indices, typename... T>
struct Arguments;
template <size_t... I, typename... T>
struct Arguments<std::index_sequence<I...>, T...> : Slot<I, T>... {};

template <typename R, typename... A, size_t... I>
int invoke(lua_State* L, Wrapper* w, std::index_sequence<I...>) {
  void* proc = export_of(L, w);
  Arguments<std::index_sequence<I...>, typename A::native...> args{{A::get(L, static_cast<int>(I) + 1)}...};
  nativeCallState = L;
  if constexpr (std::is_same_v<R, res::Void>) {
    using Fn = void (*)(typename A::native...);
    reinterpret_cast<Fn>(proc)(static_cast<Slot<I, typename A::native>&>(args).value...);
    return 0;
  } else {
    using Fn = typename R::native (*)(typename A::native...);
    R::push(L, reinterpret_cast<Fn>(proc)(static_cast<Slot<I, typename A::native>&>(args).value...));
    return 1;
  }
}

template <typename R, typename... A>
int invoke(lua_State* L, Wrapper* w) {
  return invoke<R, A...>(L, w, std::index_sequence_for<A...>{});
}

}  // namespace vandrel
