// Start-up memory: the objects registration makes (some 300,000 strings,
// tables and functions) come from large blocks by bump allocation, not one
// heap block each. Lua rarely frees them; a freed region block stays where
// it is, and one that Lua grows is copied to a new block, of the region
// while start-up lasts and of the C heap after. Once start-up is over,
// every new block comes from the C heap, as with luaL_newstate.
#pragma once

#include <cstddef>

namespace region {

// Start-up begins: the region's address space is reserved, and a helper
// thread faults its pages in ahead of the allocator (and the image's data)
// until close().
void open();

// The Lua state's allocator (a lua_Alloc).
void* alloc(void* ud, void* ptr, size_t osize, size_t nsize);

// Start-up is over: new blocks come from the C heap; the helper has ended.
void close();

// Whether [p, p + n) lies in memory the region has handed out.
bool holds(const void* p, size_t n);

}  // namespace region
