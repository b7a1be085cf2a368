// Registrars: every area stores its globals in the same six steps (its
// constants, wrappers, types, typedefs, callback types and aliases), walking
// the tables of its generated parts.
//
// Start-up stores some 197,000 globals and 18,000 metatables, so each store
// does the least it can: a name is pushed from its text and length (no
// strlen, no lookup in Lua's cache of C strings), pushed once when it is
// stored in several places, and stored raw (none of these tables has a
// metamethod for string keys); the field keys and metamethod names are
// interned once for all types.
#include "families.hpp"
#include "prefetch.hpp"
#include "register_all.hpp"

namespace vandrel {

MemberKind step_kind(StepAction action) {
  switch (action) {
    case STEP_CONSTANTS:
      return MEMBER_CONSTANTS;
    case STEP_WRAPPERS:
      return MEMBER_WRAPPERS;
    case STEP_CALLBACKS:
      return MEMBER_CALLBACKS;
    case STEP_ALIASES:
      return MEMBER_ALIASES;
    default:
      return MEMBER_KINDS;
  }
}

namespace {

// Stack slots from begin_registration on.
int globals;      // the globals table
int keys;         // get_<name> of field name k at 2k + 1, set_<name> at 2k + 2
int metamethods;  // the first of the names below

enum Metamethod { NAME, LEN, INDEX, CALL, TOSTRING, BNOT, NEWINDEX, METAMETHODS };
const char* const kMetamethods[METAMETHODS] = {"__name", "__len",  "__index",   "__call",
                                               "__tostring", "__bnot", "__newindex"};

template <typename Each>
void for_parts(const Area& area, Each each) {
  for (uint32_t p = 0; p < area.partCount; p++) each(*area.parts[p]);
}

// store(i) for each of n items, with hint(i) given a few items ahead: the
// cache hints for the names that the store will intern and look up.
template <typename Hint, typename Store>
void ahead_of(uint32_t n, Hint hint, Store store) {
  uint32_t ahead = 0;
  for (; ahead < n && ahead < Prefetch::kAhead; ahead++) hint(ahead);
  for (uint32_t i = 0; i < n; i++) {
    if (ahead < n) hint(ahead++);
    store(i);
  }
}

// The lists of names that registration stores with hints, each known by its
// table: a part's constants, wrappers, struct types (two names each: the
// name and the name with "(type)") and aliases, and the field keys (two
// each). Typedef and callback types are too few to gain from hints.
NameText constant_name(const AreaPart& p, uint32_t i) {
  return {p.names + p.constants[i].name, p.constants[i].nameLength};
}
NameText wrapper_name(const AreaPart& p, uint32_t i) {
  return {p.names + p.wrapperNames[i].offset, p.wrapperNames[i].length};
}
NameText type_name(const AreaPart& p, uint32_t j) {
  const StructType& t = p.structs[j / 2];
  return j % 2 == 0 ? NameText{t.name, t.nameLength} : NameText{t.typeName, t.nameLength + 6u};
}
NameText alias_name(const AreaPart& p, uint32_t i) { return {p.aliases[i].name, p.aliases[i].nameLength}; }
NameText field_key(uint32_t j) {
  const FieldName& n = vandrel_field_names[j / 2];
  return j % 2 == 0 ? NameText{n.keys, n.length + 4} : NameText{n.keys + n.length + 5, n.length + 4};
}

struct NameList {
  const void* key;
  uint32_t count;  // names
  HashedNames::NameOf name;
};

template <NameText (*F)(const AreaPart&, uint32_t)>
NameText name_in_part(const void* part, uint32_t i) {
  return F(*static_cast<const AreaPart*>(part), i);
}

NameText field_key_of(const void*, uint32_t j) { return field_key(j); }

// The list of a part's members of one kind (none for the kinds stored
// without hints).
NameList names_of(MemberKind kind, const AreaPart& p) {
  switch (kind) {
    case MEMBER_CONSTANTS:
      return {p.constants, p.constantCount, name_in_part<constant_name>};
    case MEMBER_WRAPPERS:
      return {p.wrapperNames, p.wrapperCount, name_in_part<wrapper_name>};
    case MEMBER_TYPES:
      return {p.structs, 2 * p.structCount, name_in_part<type_name>};
    case MEMBER_ALIASES:
      return {p.aliases, p.aliasCount, name_in_part<alias_name>};
    case MEMBER_TYPEDEFS:
    case MEMBER_CALLBACKS:
    case MEMBER_KINDS:
      break;
  }
  return {nullptr, 0, nullptr};
}

NameList field_keys() { return {vandrel_field_names, 2 * vandrel_field_name_count, field_key_of}; }

// The hint for name j of a list: its hash as the helper computed it, or as
// computed here.
template <typename Name>
uint32_t hash_of(const HashedList& hashed, const Prefetch& p, uint32_t j, Name name) {
  uint32_t h;
  if (hashed.get(j, &h)) return h;
  NameText t = name(j);
  return p.hash(t.s, t.length);
}

// The same for items whose names, name(i), go into the table at `table`.
template <typename Name, typename Store>
void with_hints(lua_State* L, int table, const NameList& list, Name name, Store store) {
  Prefetch hints(L, table);
  HashedList hashed = HashedNames::next(list.key, list.count);
  ahead_of(list.count, [&](uint32_t i) { hints.ahead(hash_of(hashed, hints, i, name)); }, store);
}

// The helper's walk: every hinted list, in the order registration stores
// them.
void walk_names(HashedNames& helper) {
  NameList keys = field_keys();
  helper.hash(keys.key, keys.count, nullptr, keys.name);
  auto each = [&helper](const Area& area, MemberKind kind) {
    for_parts(area, [&](const AreaPart& part) {
      NameList list = names_of(kind, part);
      if (list.name != nullptr) helper.hash(list.key, list.count, &part, list.name);
    });
  };
  for (uint32_t i = 0; i < vandrel_registration_steps; i++) {
    const RegistrationStep& s = vandrel_registration[i];
    if (s.action == STEP_AREA) {
      for (int k = 0; k < MEMBER_KINDS; k++) each(*s.area, static_cast<MemberKind>(k));
    } else if (step_kind(s.action) != MEMBER_KINDS) {
      each(*s.area, step_kind(s.action));
    }
  }
}

// t[metamethod] = f; t is an absolute index.
void set(lua_State* L, int t, Metamethod m, lua_CFunction f) {
  lua_pushvalue(L, metamethods + m);
  lua_pushcfunction(L, f);
  lua_rawset(L, t);
}

// t.__name = the string at `name`.
void set_name(lua_State* L, int t, int name) {
  lua_pushvalue(L, metamethods + NAME);
  lua_pushvalue(L, name);
  lua_rawset(L, t);
}

// luaL_newmetatable on the name at `name`, with the table made with room for
// `size` fields; leaves the metatable on top, a new one or the one that the
// name already has.
int new_metatable(lua_State* L, int name, int size) {
  lua_pushvalue(L, name);
  if (lua_rawget(L, LUA_REGISTRYINDEX) != LUA_TNIL) return lua_gettop(L);
  lua_settop(L, -2);
  lua_createtable(L, 0, size);
  int mt = lua_gettop(L);
  set_name(L, mt, name);
  lua_pushvalue(L, name);
  lua_pushvalue(L, mt);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return mt;
}

// The type object of a struct or typedef type: its name with "(type)", its
// size and its constructor, as the metatable of the instance metatable `mt`.
void set_type_object(lua_State* L, int mt, const char* type_name, size_t length, lua_CFunction len,
                     lua_CFunction ctor) {
  lua_createtable(L, 0, 4);
  int type = lua_gettop(L);
  lua_pushvalue(L, metamethods + NAME);
  lua_pushlstring(L, type_name, length);
  lua_rawset(L, type);
  set(L, type, LEN, len);
  set(L, type, INDEX, ctor);
  set(L, type, CALL, ctor);
  lua_setmetatable(L, mt);
}

// globals[name] = the value at `value`.
void set_global(lua_State* L, int name, int value) {
  lua_pushvalue(L, name);
  lua_pushvalue(L, value);
  lua_rawset(L, globals);
}

// The registry gets a metatable for every type: its hash part is made that
// large at once, where it would double some fifteen times and rehash every
// type name stored so far each time. Keys of its own make it grow (light
// userdata, hashed without reading memory); removed again, they leave
// nothing that a script can see. How much this saves rests on how Lua
// reuses the slots of removed keys; what the registry holds does not.
void make_room_in_registry(lua_State* L, int count) {
  int size = 1;
  while (size < count) size *= 2;
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 1; i <= size / 2 + 1; i++) {
      lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
      if (pass == 0)
        lua_pushboolean(L, 1);
      else
        lua_pushnil(L);
      lua_rawset(L, LUA_REGISTRYINDEX);
    }
  }
}

}  // namespace

void begin_registration(lua_State* L) {
  make_room_in_registry(L, vandrel_metatable_count);
  lua_pushglobaltable(L);
  globals = lua_gettop(L);
  lua_createtable(L, static_cast<int>(2 * vandrel_field_name_count), 0);
  keys = lua_gettop(L);
  // Key j + 1 is field key j: get_<name> and set_<name> of each name.
  with_hints(L, 0, field_keys(), field_key, [L](uint32_t j) {
    NameText t = field_key(j);
    lua_pushlstring(L, t.s, t.length);
    lua_rawseti(L, keys, j + 1);
  });
  metamethods = lua_gettop(L) + 1;
  for (const char* name : kMetamethods) lua_pushstring(L, name);
}

void end_registration(lua_State* L) {
  HashedNames::stop();
  lua_settop(L, globals - 1);
  globals = keys = metamethods = 0;
}

namespace {

void setup_struct(lua_State* L, const StructType& t, const lua_CFunction* fns) {
  lua_pushlstring(L, t.name, t.nameLength);
  int name = lua_gettop(L);
  int mt = new_metatable(L, name, 5 + 2 * static_cast<int>(t.fieldCount));
  set_type_object(L, mt, t.typeName, t.nameLength + 6u, vandrel_lengths[t.len], fns[TYPE_CTOR]);
  set(L, mt, TOSTRING, fns[TYPE_TOSTRING]);
  set(L, mt, BNOT, fns[TYPE_BNOT]);
  set(L, mt, INDEX, fns[TYPE_INDEX]);
  set(L, mt, NEWINDEX, vandrel_newindex[t.newindex]);
  for (uint32_t i = 0; i < t.fieldCount; i++) {
    const Field& f = t.fields[i];
    lua_rawgeti(L, keys, 2 * f.name + 1);
    lua_pushcfunction(L, vandrel_accessors[f.get]);
    lua_rawset(L, mt);
    lua_rawgeti(L, keys, 2 * f.name + 2);
    lua_pushcfunction(L, vandrel_accessors[f.set]);
    lua_rawset(L, mt);
  }
  set_global(L, name, mt);
  if (t.alias != nullptr) {
    lua_pushlstring(L, t.alias, t.aliasLength);
    lua_pushvalue(L, mt);
    lua_rawset(L, globals);
  }
  lua_settop(L, name - 1);
}

void setup_typedef(lua_State* L, const TypedefType& t, lua_CFunction ctor) {
  lua_pushlstring(L, t.name, t.nameLength);
  int name = lua_gettop(L);
  int mt = new_metatable(L, name, 4);  // __name and the three below
  set_type_object(L, mt, t.typeName, t.nameLength + 6u, vandrel_lengths[t.len], ctor);
  const ElementFunctions& e = element_functions(t.element);
  set(L, mt, INDEX, e.index);
  set(L, mt, BNOT, e.bnot);
  set(L, mt, NEWINDEX, e.newindex);
  set_global(L, name, mt);
  lua_settop(L, name - 1);
}

void setup_callback(lua_State* L, const CallbackType& t, lua_CFunction ctor) {
  lua_pushlstring(L, t.name, t.nameLength);
  int name = lua_gettop(L);
  lua_pushvalue(L, name);
  lua_pushcfunction(L, ctor);
  lua_rawset(L, globals);
  new_metatable(L, name, 2);  // as luaL_newmetatable makes it
  lua_settop(L, name - 1);
}

void store_constants(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    auto name = [&part](uint32_t i) { return constant_name(part, i); };
    with_hints(L, globals, names_of(MEMBER_CONSTANTS, part), name, [L, &part](uint32_t i) {
      const Constant& c = part.constants[i];
      lua_pushlstring(L, part.names + c.name, c.nameLength);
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
      lua_rawset(L, globals);
    });
  });
}

void store_wrappers(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    auto name = [&part](uint32_t i) { return wrapper_name(part, i); };
    with_hints(L, globals, names_of(MEMBER_WRAPPERS, part), name, [L, &part, &name](uint32_t i) {
      NameText t = name(i);
      lua_pushlstring(L, t.s, t.length);
      lua_pushcfunction(L, part.wrapperFunctions[i]);
      lua_rawset(L, globals);
    });
  });
}

// The hints for a part's struct types: a type's name goes into the globals
// and the registry; its name with "(type)" is one more string.
struct TypeHints {
  TypeHints(lua_State* L, const NameList& list)
      : global(L, globals), registry(L, LUA_REGISTRYINDEX), strings(L, 0),
        hashed(HashedNames::next(list.key, list.count)) {}
  // Type i, whose names are name(2i) and name(2i + 1).
  template <typename Name>
  void ahead(uint32_t i, Name name) {
    uint32_t h = hash_of(hashed, global, 2 * i, name);
    global.ahead(h);
    registry.ahead(h);
    strings.ahead(hash_of(hashed, strings, 2 * i + 1, name));
  }
  Prefetch global, registry, strings;
  HashedList hashed;
};

void store_types(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    TypeHints types(L, names_of(MEMBER_TYPES, part));
    auto name = [&part](uint32_t j) { return type_name(part, j); };
    ahead_of(part.structCount, [&](uint32_t i) { types.ahead(i, name); }, [L, &part](uint32_t i) {
      setup_struct(L, part.structs[i], part.structFunctions + TYPE_FUNCTIONS * i);
    });
  });
}

void store_typedefs(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.typedefCount; i++) setup_typedef(L, part.typedefs[i], part.typedefFunctions[i]);
  });
}

void store_callbacks(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    for (uint32_t i = 0; i < part.callbackCount; i++)
      setup_callback(L, part.callbacks[i], part.callbackFunctions[i]);
  });
}

void store_aliases(lua_State* L, const Area& area) {
  for_parts(area, [L](const AreaPart& part) {
    auto name = [&part](uint32_t i) { return alias_name(part, i); };
    with_hints(L, globals, names_of(MEMBER_ALIASES, part), name, [L, &part, &name](uint32_t i) {
      NameText t = name(i);
      lua_pushlstring(L, t.s, t.length);
      lua_pushcfunction(L, part.wrapperFunctions[part.aliases[i].wrapper]);
      lua_rawset(L, globals);
    });
  });
}

}  // namespace

const AreaStore kAreaStores[MEMBER_KINDS] = {store_constants, store_wrappers,  store_types,
                                             store_typedefs,  store_callbacks, store_aliases};

void run_step(lua_State* L, const RegistrationStep& s) {
  switch (s.action) {
    case STEP_AREA:
      for (AreaStore store : kAreaStores) store(L, *s.area);
      break;
    case STEP_STRUCT:
      setup_struct(L, s.part->structs[s.index], s.part->structFunctions + TYPE_FUNCTIONS * s.index);
      break;
    case STEP_TYPEDEF:
      setup_typedef(L, s.part->typedefs[s.index], s.part->typedefFunctions[s.index]);
      break;
    default:  // one kind of the area's members
      kAreaStores[step_kind(s.action)](L, *s.area);
      break;
  }
}

}  // namespace vandrel

// Each struct type has two names to hash, every other global at most one.
void hash_names_ahead(lua_State* L) {
  HashedNames::start(L, vandrel::walk_names,
                     2 * size_t(vandrel_field_name_count) + 2 * size_t(vandrel_global_count));
}
