// What the host's start-up takes from the binding layer, as lualib.h is what
// lua.c takes from the standard libraries.
#pragma once

#include <lua.hpp>

// Fills the globals table with every binding.
int register_all(lua_State* L);

// Starts hashing, on a helper thread, the names that register_all will store
// (cache hints only); for the state as soon as it exists.
void hash_names_ahead(lua_State* L);

// How many globals the standard libraries and the bindings store.
extern const int vandrel_global_count;
