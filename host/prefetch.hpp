// Cache hints for the stores of registration, a few names ahead of each
// store: the string-table bucket and the table node that Lua will use for a
// name, then the objects they hold. They rely on Lua's hash and layouts as
// hints only: every address they read lies in memory the start-up allocator
// handed out, so a Lua that hashes or lays out otherwise costs speed, never
// correctness.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

class Prefetch {
 public:
  // Hints for names about to be stored into the table at `table`, an
  // absolute stack index (0: names that go to no table).
  Prefetch(lua_State* L, int table);

  // The name of a store some way ahead (`kAhead` names is right).
  void ahead(const char* name, size_t length) { ahead(hash(name, length)); }

  // The same, by the hash of the name.
  void ahead(uint32_t hash);

  // The hash Lua will give the name (0 when there are no hints to give).
  uint32_t hash(const char* name, size_t length) const;

  static constexpr int kAhead = 16;

 private:
  struct Pending {
    const void* bucket;
    const void* node;
  };
  const void* const* buckets_ = nullptr;  // Lua's string table
  uint32_t bucketMask_ = 0;
  uint32_t seed_ = 0;
  const char* nodes_ = nullptr;  // the table's nodes
  uint32_t nodeMask_ = 0;
  Pending pending_[kAhead] = {};
  uint32_t count_ = 0;
};
