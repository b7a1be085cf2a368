// Field accessors by kind. Each generated accessor (get_i32_at_8,
// set_copy_16_at_48, get_bits_4_2_of_u32_at_8 ...) is a thunk that passes
// its offset, and what its kind needs, to one of these.
#include <cstring>

#include "bits.h"
#include "families.hpp"
#include "scalars.hpp"

namespace vandrel {
namespace {

// A scalar field: T at the offset.
template <typename T>
int get(lua_State* L, uint32_t off) {
  push_scalar<T>(L, static_cast<char*>(object_at(L, 1, off + sizeof(T))) + off);
  return 1;
}

// Integers cut to the width, floats converted (FLOAT rounds to single
// precision); anything else gives 0.
template <typename T>
int set(lua_State* L, uint32_t off) {
  write_scalar<T>(L, -1, static_cast<char*>(object_at(L, 1, off + sizeof(T))) + off);
  return 0;
}

uint64_t load_word(const char* p, uint32_t width) {
  uint64_t w = 0;
  std::memcpy(&w, p, width);
  return w;
}

// The address a nested setter copies from: the argument rule, bounded for
// values and strings, whose lengths are known.
const void* copy_source(lua_State* L, size_t size) {
  const void* src = reinterpret_cast<const void*>(luaW_toarg(L, -1));
  if (src == nullptr) null_dereference(L);
  int type = lua_type(L, -1);
  bool bounded = type == LUA_TSTRING;
  if (type == LUA_TUSERDATA) bounded = lua_touserdata(L, -1) == src;
  if (bounded && lua_rawlen(L, -1) < size) beyond_value(L);
  return src;
}

}  // namespace

extern "C" {

int vandrel_get_i8(lua_State* L, uint32_t off) { return get<int8_t>(L, off); }
int vandrel_get_u8(lua_State* L, uint32_t off) { return get<uint8_t>(L, off); }
int vandrel_get_i16(lua_State* L, uint32_t off) { return get<int16_t>(L, off); }
int vandrel_get_u16(lua_State* L, uint32_t off) { return get<uint16_t>(L, off); }
int vandrel_get_i32(lua_State* L, uint32_t off) { return get<int32_t>(L, off); }
int vandrel_get_u32(lua_State* L, uint32_t off) { return get<uint32_t>(L, off); }
int vandrel_get_i64(lua_State* L, uint32_t off) { return get<int64_t>(L, off); }
int vandrel_set_i8(lua_State* L, uint32_t off) { return set<uint8_t>(L, off); }
int vandrel_set_i16(lua_State* L, uint32_t off) { return set<uint16_t>(L, off); }
int vandrel_set_i32(lua_State* L, uint32_t off) { return set<uint32_t>(L, off); }
int vandrel_set_i64(lua_State* L, uint32_t off) { return set<uint64_t>(L, off); }

int vandrel_get_f32(lua_State* L, uint32_t off) { return get<float>(L, off); }
int vandrel_set_f32(lua_State* L, uint32_t off) { return set<float>(L, off); }
int vandrel_get_f64(lua_State* L, uint32_t off) { return get<double>(L, off); }
int vandrel_set_f64(lua_State* L, uint32_t off) { return set<double>(L, off); }

int vandrel_get_ptr(lua_State* L, uint32_t off) { return get<void*>(L, off); }

int vandrel_set_ptr(lua_State* L, uint32_t off) {
  char* p = static_cast<char*>(object_at(L, 1, off + 8));
  uint64_t v = luaW_toarg(L, -1);
  std::memcpy(p + off, &v, 8);
  return 0;
}

int vandrel_set_fnptr(lua_State* L, uint32_t off) {
  char* p = static_cast<char*>(object_at(L, 1, off + 8));
  void* v = luaW_topointer(L, -1);
  std::memcpy(p + off, &v, 8);
  return 0;
}

// A pointer field whose target is a structure: a reference to the target.
int vandrel_get_pref(lua_State* L, uint32_t off, const char* type) {
  char* p = static_cast<char*>(object_at(L, 1, off + 8));
  void* v;
  std::memcpy(&v, p + off, 8);
  push_reference(L, v, type);
  return 1;
}

// A nested structure: a reference into the object; nothing is read.
int vandrel_get_ref(lua_State* L, uint32_t off, const char* type) {
  char* p = static_cast<char*>(object_at(L, 1, 0));
  push_reference(L, p + off, type);
  return 1;
}

int vandrel_set_copy(lua_State* L, uint32_t off, uint32_t size) {
  char* p = static_cast<char*>(object_at(L, 1, off + size));
  const void* src = copy_source(L, size);
  std::memmove(p + off, src, size);
  return 0;
}

// Bit ranges: `bits` as VANDREL_BITS packs it.
int vandrel_get_bits(lua_State* L, uint32_t off, uint32_t bits) {
  auto [first, count, width] = BitRange(bits);
  char* p = static_cast<char*>(object_at(L, 1, off + width));
  uint64_t w = load_word(p + off, width);
  uint64_t mask = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  lua_pushinteger(L, static_cast<lua_Integer>((w >> first) & mask));
  return 1;
}

int vandrel_get_sbits(lua_State* L, uint32_t off, uint32_t bits) {
  auto [first, count, width] = BitRange(bits);
  char* p = static_cast<char*>(object_at(L, 1, off + width));
  uint64_t w = load_word(p + off, width);
  int64_t v = static_cast<int64_t>(w << (64 - first - count)) >> (64 - count);
  lua_pushinteger(L, v);
  return 1;
}

int vandrel_set_bits(lua_State* L, uint32_t off, uint32_t bits) {
  auto [first, count, width] = BitRange(bits);
  char* p = static_cast<char*>(object_at(L, 1, off + width));
  uint64_t v = static_cast<uint64_t>(lua_tointegerx(L, -1, nullptr));
  uint64_t mask = (count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1) << first;
  uint64_t w = load_word(p + off, width);
  w = (w & ~mask) | ((v << first) & mask);
  std::memcpy(p + off, &w, width);
  return 0;
}

}  // extern "C"

}  // namespace vandrel
