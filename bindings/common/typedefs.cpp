// The typedef type family's element functions: one read, one ~ and one
// write function per element kind (write functions per width), shared by
// every typedef type of the system.
#include <cstring>
#include <type_traits>

#include "families.hpp"
#include "scalars.hpp"

namespace vandrel {
namespace {

// The address of element i (slot 2's integer conversion, or 0) at stack
// index 1; a value's own block bounds i. NULL is refused before the key is
// looked at.
template <size_t Size>
char* element(lua_State* L, int key) {
  size_t limit;
  char* base = static_cast<char*>(object_span(L, 1, &limit));
  lua_Integer i = key ? lua_tointegerx(L, key, nullptr) : 0;
  if (limit != SIZE_MAX && (i < 0 || static_cast<uint64_t>(i) >= limit / Size)) beyond_value(L);
  return base + static_cast<uint64_t>(i) * Size;
}

template <typename T>
int read(lua_State* L) {
  push_scalar<T>(L, element<sizeof(T)>(L, 2));
  return 1;
}

template <typename T>
int bnot(lua_State* L) {
  push_scalar<T>(L, element<sizeof(T)>(L, 0));
  return 1;
}

template <typename T>
int write(lua_State* L) {
  char* p = element<sizeof(T)>(L, 2);
  if constexpr (std::is_pointer_v<T>) {
    void* v = luaW_topointer(L, 3);
    std::memcpy(p, &v, sizeof v);
  } else {
    write_scalar<T>(L, 3, p);
  }
  return 0;
}

// Indexed by ElementKind.
const ElementFunctions kElements[] = {
#define ELEMENT(code, type, written) {read<type>, bnot<type>, write<written>},
#include "elements.def"
#undef ELEMENT
};

}  // namespace

const ElementFunctions& element_functions(ElementKind kind) { return kElements[kind]; }

}  // namespace vandrel
