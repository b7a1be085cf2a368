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
// until the script runs, a globals table with room for `globals` entries and
// the standard libraries open; `made` runs as soon as the state exists,
// before the libraries open.
lua_State* luaW_newstate(int globals, void (*made)(lua_State* L));
