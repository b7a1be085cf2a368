// Native scalars in memory, as fields and typedef elements hold them: read
// and pushed, or converted from a Lua value and written. A pointer is pushed
// as a light userdata; which rule turns a Lua value into one is the
// caller's (fields take the argument rule, typedef elements the pointer
// rule).
#pragma once

#include <cstring>
#include <type_traits>

#include <lua.hpp>

namespace vandrel {

template <typename T>
void push_scalar(lua_State* L, const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::is_pointer_v<T>)
    lua_pushlightuserdata(L, v);
  else if constexpr (std::is_floating_point_v<T>)
    lua_pushnumber(L, v);
  else
    lua_pushinteger(L, static_cast<lua_Integer>(v));
}

// A number (T is no pointer): the integer conversion cut to T's width, or
// the float conversion, rounded for a single-precision T.
template <typename T>
void write_scalar(lua_State* L, int idx, char* p) {
  static_assert(!std::is_pointer_v<T>);
  T v;
  if constexpr (std::is_floating_point_v<T>)
    v = static_cast<T>(lua_tonumberx(L, idx, nullptr));
  else
    v = static_cast<T>(lua_tointegerx(L, idx, nullptr));
  std::memcpy(p, &v, sizeof v);
}

}  // namespace vandrel
