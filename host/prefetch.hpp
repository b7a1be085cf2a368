// Cache hints for the stores of registration, a few names ahead of each
// store: the string-table bucket and the table node that Lua will use for a
// name, then the objects they hold. They rely on Lua's hash and layouts as
// hints only: every address they read lies in memory the start-up allocator
// handed out, so a Lua that hashes or lays out otherwise costs speed, never
// correctness. Lua's string hash is private to it, so the hints carry a copy;
// as the state is made they check it, and where a string key lies in a
// table, against what this Lua does, and give no hints where it differs.
//
// The hashes themselves are computed ahead on a helper thread, in the order
// registration stores the names; a name the helper has not reached yet is
// hashed where it is stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

// Checks the hints' copy of Lua's rules against the state L, as it is made
// (the state must be on the start-up allocator), and switches the hints on
// when they agree, off when not; returns which.
bool check_hints(lua_State* L);
bool hints_on();

// The hints' copy of Lua's string hash, which lstring.c keeps to itself.
uint32_t string_hash(uint32_t seed, const char* s, size_t length);

// A name as a store pushes it.
struct NameText {
  const char* s;
  size_t length;
};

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

  // Where Lua looks for a name of that hash: its string-table bucket, and
  // its node in the table (null when there are no hints to give).
  const void* bucket(uint32_t hash) const;
  const void* node(uint32_t hash) const;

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

// The hashes of one list of names, as far as the helper has computed them.
class HashedList {
 public:
  // The hash of name i, when it is computed.
  bool get(uint32_t i, uint32_t* hash) const;

 private:
  friend class HashedNames;
  const uint32_t* hashes_ = nullptr;
  uint32_t count_ = 0;
};

// Registration's lists of names, hashed on a helper thread. A list is known
// by `key` (the address of its table) and has `count` names; the helper gets
// the i-th name of a list from name(context, i).
class HashedNames {
 public:
  using NameOf = NameText (*)(const void* context, uint32_t i);
  using Walk = void (*)(HashedNames& helper);

  // Starts the helper, which calls walk(*this), which calls hash() for each
  // list in the order registration stores them; at most `capacity` names.
  static void start(lua_State* L, Walk walk, size_t capacity);
  // On the helper: one list.
  void hash(const void* key, uint32_t count, const void* context, NameOf name);
  // On the script's thread, list by list in the same order: the next list's
  // hashes (none when the helper has not begun it, or the lists differ).
  static HashedList next(const void* key, uint32_t count);
  // Waits for the helper to end, and frees its memory.
  static void stop();
};
