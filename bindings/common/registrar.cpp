// Registrars: every area stores its globals in the same five steps,
// walking the tables of its generated parts.
#include <cstring>

#include "families.hpp"

namespace vandrel {
namespace {

template <typename Each>
void for_parts(const Area& area, Each each) {
  for (uint32_t p = 0; p < area.partCount; p++) each(*area.parts[p]);
}

// luaL_newmetatable, with the table made large enough for what follows.
void new_metatable(lua_State* L, const char* name, int size) {
  if (lua_getfield(L, LUA_REGISTRYINDEX, name) != LUA_TNIL) return;
  lua_settop(L, -2);
  lua_createtable(L, 0, size);
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, name);
}

}  // namespace

void setup_struct(lua_State* L, const StructType& t, const lua_CFunction* fns) {
  new_metatable(L, t.name, 5 + 2 * static_cast<int>(t.fieldCount));
  lua_createtable(L, 0, 4);
  lua_pushstring(L, t.typeName);
  lua_setfield(L, -2, "__name");
  lua_pushcfunction(L, vandrel_lengths[t.len]);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, fns[TYPE_CTOR]);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, fns[TYPE_CTOR]);
  lua_setfield(L, -2, "__call");
  lua_setmetatable(L, -2);
  lua_pushcfunction(L, fns[TYPE_TOSTRING]);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, fns[TYPE_BNOT]);
  lua_setfield(L, -2, "__bnot");
  lua_pushcfunction(L, fns[TYPE_INDEX]);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, vandrel_newindex[t.newindex]);
  lua_setfield(L, -2, "__newindex");
  for (uint32_t i = 0; i < t.fieldCount; i++) {
    const Field& f = t.fields[i];
    lua_pushlstring(L, f.keys, f.length + 4);
    lua_pushcfunction(L, vandrel_accessors[f.get]);
    lua_rawset(L, -3);
    lua_pushlstring(L, f.keys + f.length + 5, f.length + 4);
    lua_pushcfunction(L, vandrel_accessors[f.set]);
    lua_rawset(L, -3);
  }
  lua_setglobal(L, t.name);
  if (t.alias != nullptr) {
    lua_getglobal(L, t.name);
    lua_setglobal(L, t.alias);
  }
}

void store_constants(lua_State* L, const Area& area) {
  lua_pushglobaltable(L);
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.constantCount; i++) {
      const Constant& c = part.constants[i];
      switch (c.kind) {
        case CONST_INT:
          lua_pushinteger(L, c.value.i);
          break;
        case CONST_FLOAT:
          lua_pushnumber(L, c.value.f);
          break;
        case CONST_POINTER:
          lua_pushlightuserdata(L, const_cast<void*>(c.value.p));
          break;
      }
      lua_setfield(L, -2, c.name);
    }
  });
  lua_settop(L, -2);
}

void store_wrappers(lua_State* L, const Area& area) {
  lua_pushglobaltable(L);
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.wrapperCount; i++) {
      lua_pushcfunction(L, part.wrapperFunctions[i]);
      lua_setfield(L, -2, part.wrappers[i].name);
    }
  });
  lua_settop(L, -2);
}

void store_types(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.structCount; i++)
      setup_struct(L, part.structs[i], part.structFunctions + TYPE_FUNCTIONS * i);
  });
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.typedefCount; i++)
      setup_typedef(L, part.typedefs[i], part.typedefFunctions[i]);
  });
}

void store_callbacks(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.callbackCount; i++)
      setup_callback(L, part.callbacks[i], part.callbackFunctions[i]);
  });
}

void store_aliases(lua_State* L, const Area& area) {
  lua_pushglobaltable(L);
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.aliasCount; i++) {
      lua_pushcfunction(L, part.wrapperFunctions[part.aliases[i].wrapper]);
      lua_setfield(L, -2, part.aliases[i].name);
    }
  });
  lua_settop(L, -2);
}

void register_area(lua_State* L, const Area& area) {
  store_constants(L, area);
  store_wrappers(L, area);
  store_types(L, area);
  store_callbacks(L, area);
  store_aliases(L, area);
}

}  // namespace vandrel
