// The struct and union type family: constructors, references, the four
// metamethods of an instance metatable, assignment by field set and the
// length functions of type objects.
#include <cstring>

#include "families.hpp"

namespace vandrel {

void null_dereference(lua_State* L) {
  luaL_error(L, "null dereference attempted");
  __builtin_unreachable();
}

void* object_span(lua_State* L, int idx, size_t* limit) {
  void* p = nullptr;
  *limit = SIZE_MAX;
  switch (lua_type(L, idx)) {
    case LUA_TLIGHTUSERDATA:
      p = lua_touserdata(L, idx);
      break;
    case LUA_TUSERDATA: {
      void* block = lua_touserdata(L, idx);
      bool holds_address = lua_getiuservalue(L, idx, 1) != LUA_TNONE;
      lua_settop(L, -2);
      if (holds_address) {
        p = *static_cast<void**>(block);
      } else {
        *limit = lua_rawlen(L, idx);  // a value knows its own size
        p = block;
      }
      break;
    }
    default:
      break;
  }
  if (p == nullptr) null_dereference(L);
  return p;
}

void beyond_value(lua_State* L) {
  luaL_error(L, "access beyond the end of a value");
  __builtin_unreachable();
}

void* object_at(lua_State* L, int idx, size_t need) {
  size_t limit;
  void* p = object_span(L, idx, &limit);
  if (need > limit) beyond_value(L);
  return p;
}

void push_reference(lua_State* L, void* address, const char* type) {
  *static_cast<void**>(lua_newuserdatauv(L, sizeof(void*), 1)) = address;
  luaL_getmetatable(L, type);  // nil where no type of that name exists
  lua_setmetatable(L, -2);
  lua_pushboolean(L, 1);
  lua_setiuservalue(L, -2, 1);
}

// n zeroed elements of `size` bytes, n the integer on top of the stack or 1.
static int construct(lua_State* L, const char* name, size_t size) {
  lua_Integer count = 1;
  if (lua_gettop(L) > 0 && lua_isinteger(L, -1)) count = lua_tointegerx(L, -1, nullptr);
  size_t bytes;
  if (count < 0 || (size != 0 && static_cast<uint64_t>(count) > SIZE_MAX / size))
    bytes = SIZE_MAX;  // Lua refuses it: "memory allocation error: block too big"
  else
    bytes = static_cast<size_t>(count) * size;
  void* block = lua_newuserdatauv(L, bytes, 0);
  std::memset(block, 0, bytes);
  luaL_getmetatable(L, name);
  lua_setmetatable(L, -2);
  return 1;
}

static const Field* find_field(const StructType* t, lua_State* L, int idx) {
  size_t len;
  const char* key = lua_tolstring(L, idx, &len);
  for (uint32_t i = 0; i < t->fieldCount; i++) {
    const Field& f = t->fields[i];
    const FieldName& name = vandrel_field_names[f.name];
    if (name.length == len && std::memcmp(name.keys + 4, key, len) == 0) return &f;
  }
  return nullptr;
}

extern "C" {

int vandrel_struct_ctor(lua_State* L, const StructType* t) { return construct(L, t->name, t->size); }

int vandrel_typedef_ctor(lua_State* L, const TypedefType* t) { return construct(L, t->name, t->size); }

int vandrel_struct_tostring(lua_State* L, const StructType* t) {
  lua_pushfstring(L, "(%s)%p", t->name, luaW_topointer(L, 1));
  return 1;
}

int vandrel_struct_bnot(lua_State* L, const StructType* t) {
  void* p = object_at(L, 1, 0);
  void* address = nullptr;
  size_t avail = sizeof address;
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_touserdata(L, 1) == p) {
    size_t len = lua_rawlen(L, 1);  // a value shorter than an address
    if (len < avail) avail = len;
  }
  std::memcpy(&address, p, avail);
  push_reference(L, address, t->name);
  return 1;
}

int vandrel_struct_index(lua_State* L, const StructType* t) {
  if (lua_isinteger(L, 2)) {
    char* base = static_cast<char*>(luaW_topointer(L, 1));
    if (base == nullptr) null_dereference(L);
    uint64_t offset = static_cast<uint64_t>(lua_tointegerx(L, 2, nullptr)) * t->size;
    push_reference(L, base + offset, t->name);
    return 1;
  }
  int type = lua_type(L, 2);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    if (const Field* f = find_field(t, L, 2)) return vandrel_accessors[f->get](L);
  }
  lua_pushnil(L);
  return 1;
}

// __newindex of every type with this type's field set.
int vandrel_struct_newindex(lua_State* L, const StructType* t) {
  int type = lua_type(L, 2);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    if (const Field* f = find_field(t, L, 2)) vandrel_accessors[f->set](L);
  }
  return 0;
}

int vandrel_newindex_ignore(lua_State* L) {
  (void)L;
  return 0;
}

int vandrel_len(lua_State* L, uint32_t size) {
  lua_pushinteger(L, size);
  return 1;
}

}  // extern "C"

}  // namespace vandrel
