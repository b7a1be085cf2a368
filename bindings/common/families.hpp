// The binding families: the descriptors that every generated area unit
// fills in, and the shared code that gives them their behaviour.
//
// Generated units hold data only. Every function a script can reach that
// must be distinct per item (a wrapper, a type's constructor, a callback
// constructor, an accessor per kind and offset) is a two-instruction thunk
// in generated assembly that loads its descriptor or offset into the second
// argument register and jumps to the shared implementation here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.hpp"

namespace vandrel {

// API wrappers.

// One cache per library-name string, shared by every wrapper that names it.
struct Library {
  int loaded;
  void* handle;  // HMODULE
  const char* name;
};

// A wrapper's name is the one its export is looked up by; registration
// reads it, with its length, from its part's block of names.
struct Wrapper {
  int moduleResolved;  // module cache
  int procResolved;    // proc cache
  void* module;        // HMODULE
  void* proc;
  Library* library;
  const char* name;
  const char* missingLibrary;
  const char* missingFunction;
};

// The state that made the innermost native call in progress: each wrapper
// sets it before its call, and each callback puts back what it found, since
// the Lua code it runs may make native calls of its own. A callback entered
// during a native call knows from it which coroutine is the running one.
extern lua_State* nativeCallState;

// Constants.

enum ConstantKind : uint8_t { CONST_INT, CONST_FLOAT, CONST_POINTER };

// Every name of a global comes with its length, so that start-up runs no
// strlen. Those of constants and wrappers are kept in their part's one block
// of names (AreaPart::names), so that registration reads compact tables.
struct NameRef {
  uint32_t offset;
  uint32_t length;
};

struct Constant {
  union {
    int64_t i;
    double f;
    const void* p;
  } value;
  uint32_t name;  // offset in the part's names
  uint16_t nameLength;
  ConstantKind kind;
};

// Struct, union and class types.

// Every field name of the system, once (vandrel_field_names): its accessor
// keys, interned once at start-up and shared by every type with the name.
struct FieldName {
  const char* keys;  // "get_<name>", a NUL, "set_<name>"
  uint32_t length;   // of the name
};

struct Field {
  uint32_t name;  // index into vandrel_field_names
  uint32_t get;   // index into vandrel_accessors
  uint32_t set;
};

struct StructType {
  const char* name;
  const char* typeName;  // the name followed by "(type)"
  const char* alias;     // unsuffixed global of an ANSI type, or null
  const Field* fields;
  uint32_t size;
  uint32_t fieldCount;
  uint32_t len;       // index into vandrel_lengths
  uint32_t newindex;  // index into vandrel_newindex
  uint16_t nameLength;
  uint16_t aliasLength;
};

// The type's own functions, in this order, four per struct type (the
// generated units check the order they write them in).
enum { TYPE_CTOR, TYPE_TOSTRING, TYPE_BNOT, TYPE_INDEX, TYPE_FUNCTIONS };

// Typedef types.

enum ElementKind : uint8_t {
#define ELEMENT(code, type, written) ELEM_##code,
#include "elements.def"
#undef ELEMENT
};

constexpr size_t element_size(ElementKind kind) {
  switch (kind) {
#define ELEMENT(code, type, written) \
  case ELEM_##code:         \
    return sizeof(type);
#include "elements.def"
#undef ELEMENT
  }
  return 0;
}

struct TypedefType {
  const char* name;
  const char* typeName;
  uint32_t size;
  uint32_t len;  // index into vandrel_lengths
  uint16_t nameLength;
  ElementKind element;
};

// Callback types.

struct CallbackType {
  const char* name;
  uint32_t trampoline;  // index into trampolines
  uint32_t nameLength;
};

struct Alias {
  const char* name;
  uint32_t wrapper;  // index into the part's wrappers
  uint32_t nameLength;
};

// What one generated unit holds of an area; an area is one or more parts.
struct AreaPart {
  const char* names;  // the names of its constants and wrappers, each with a NUL
  const Constant* constants;
  uint32_t constantCount;
  Wrapper* wrappers;  // read only when a wrapper is called
  const NameRef* wrapperNames;
  const lua_CFunction* wrapperFunctions;
  uint32_t wrapperCount;
  const StructType* structs;
  const lua_CFunction* structFunctions;  // TYPE_FUNCTIONS per struct
  uint32_t structCount;
  const TypedefType* typedefs;
  const lua_CFunction* typedefFunctions;  // the constructor of each
  uint32_t typedefCount;
  const CallbackType* callbacks;
  const lua_CFunction* callbackFunctions;  // the constructor of each
  uint32_t callbackCount;
  const Alias* aliases;
  uint32_t aliasCount;
};

struct Area {
  const AreaPart* const* parts;
  uint32_t partCount;
};

// The master registration: steps walked in order by register_all.
enum StepAction : uint8_t {
  STEP_AREA,       // the area's registrar
  STEP_CONSTANTS,  // one kind of the area's members
  STEP_WRAPPERS,
  STEP_CALLBACKS,
  STEP_ALIASES,
  STEP_STRUCT,   // the set-up of the part's struct type `index`
  STEP_TYPEDEF,  // the set-up of the part's typedef type `index`
};

struct RegistrationStep {
  StepAction action;
  uint32_t index;
  const Area* area;
  const AreaPart* part;
};

// The kinds of an area's members, in the order its registrar stores them,
// and the store of each kind.
enum MemberKind {
  MEMBER_CONSTANTS,
  MEMBER_WRAPPERS,
  MEMBER_TYPES,
  MEMBER_TYPEDEFS,
  MEMBER_CALLBACKS,
  MEMBER_ALIASES,
  MEMBER_KINDS
};
using AreaStore = void (*)(lua_State* L, const Area& area);
extern const AreaStore kAreaStores[MEMBER_KINDS];
// The kind of members a step stores (MEMBER_KINDS: not one kind).
MemberKind step_kind(StepAction action);

// Registration (registrar.cpp). Between begin_registration and
// end_registration the stack holds what every step uses: the globals table,
// the interned field keys and metamethod names.
void begin_registration(lua_State* L);
void end_registration(lua_State* L);
void run_step(lua_State* L, const RegistrationStep& step);

// The element functions of a typedef type (typedefs.cpp).
struct ElementFunctions {
  lua_CFunction index, bnot, newindex;
};
const ElementFunctions& element_functions(ElementKind kind);

// Objects of accessors and metamethods (types.cpp): the address that the
// value at idx designates by the pointer rule, raising "null dereference
// attempted" for NULL, and an error for an access of `need` bytes that would
// go beyond the block of a value.
void* object_at(lua_State* L, int idx, size_t need);
// The same address and the size of the value's block (SIZE_MAX where the
// extent is unknown: light userdata and references).
void* object_span(lua_State* L, int idx, size_t* limit);
[[noreturn]] void beyond_value(lua_State* L);
[[noreturn]] void null_dereference(lua_State* L);
void push_reference(lua_State* L, void* address, const char* type);

// The callback trampolines, in the order of trampolines.txt (generated).
extern void* const trampolines[];

}  // namespace vandrel

// Shared tables that the generated units fill.
extern const vandrel::RegistrationStep vandrel_registration[];  // the steps of order.txt
extern const uint32_t vandrel_registration_steps;
extern const int vandrel_metatable_count;  // that the bindings put in the registry
extern "C" const vandrel::FieldName vandrel_field_names[];
extern "C" const uint32_t vandrel_field_name_count;
extern "C" const lua_CFunction vandrel_accessors[];
extern "C" const lua_CFunction vandrel_lengths[];
extern "C" const lua_CFunction vandrel_newindex[];
