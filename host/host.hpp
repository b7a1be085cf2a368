// The script host: start-up, pointer conventions, wide strings and callback
// thunks. Everything here runs on the one thread that runs wWinMain.
#pragma once

#include <cstdint>

#include <lua.hpp>

// Registry reference of the compiled error handler (sign-extended).
extern int64_t errorHandlerRef;

// The thread that runs wWinMain, the script and every callback.
extern unsigned long luaW_scriptThread;

// The state that wWinMain creates; callbacks fall back to it when the
// coroutine that made them cannot take a call.
extern lua_State* luaW_mainState;

// Callback thunk page and the two values every thunk records.
extern unsigned char* thunkPage;
extern unsigned char* thunkNext;
extern lua_State* callbackState;
extern int64_t callbackRef;

// The argument rule: the 64-bit value a Lua value passes to a pointer,
// string or pointer-typed handle parameter.
uint64_t luaW_toarg(lua_State* L, int idx);

// The pointer rule: the native address a Lua value designates.
void* luaW_topointer(lua_State* L, int idx);

// Writes a callback thunk that records L and a reference to the value on top
// of the stack (popped) and jumps to trampoline; returns its address.
void* luaW_newcallback(void* trampoline, lua_State* L);

int luaW_widestring(lua_State* L);    // the global L
int luaW_widetostring(lua_State* L);  // __tostring of the "L" metatable
int luaW_memtostr(lua_State* L);      // the global memtostr

void luaW_openconsole();

// A new state on the start-up allocator, warnings off, the collector stopped
// until the script runs, a globals table sized for the bindings and the
// standard libraries open.
lua_State* luaW_newstate();

// Fills the globals table with every binding (bindings/registration).
int register_all(lua_State* L);

// Starts hashing, on a helper thread, the names that register_all will store
// (bindings/common/registrar.cpp): cache hints only.
void hash_names_ahead(lua_State* L);

// How many globals the standard libraries and the bindings store, and how
// many metatables the bindings put in the registry.
extern const int vandrel_global_count;
extern const int vandrel_metatable_count;
