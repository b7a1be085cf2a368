#include "prefetch.hpp"

#include <windows.h>

#include <atomic>

#include "region.hpp"

extern "C" {
#include "lstate.h"
#include "ltable.h"
}

namespace {

// Brings the cache line at p in (a hint: p is not read).
inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 3); }

bool hintsOn;

// The state's global part, when it lies in the region (else null).
const global_State* global_of(lua_State* L) {
  if (!region::holds(L, sizeof(lua_State))) return nullptr;
  const global_State* g = G(L);
  return region::holds(g, sizeof(global_State)) ? g : nullptr;
}

const Table* table_at(lua_State* L, int idx) {
  auto* t = static_cast<const Table*>(lua_topointer(L, idx));
  return t != nullptr && region::holds(t, sizeof(Table)) ? t : nullptr;
}

// A short string of this Lua, the string on top of L: its hash is the one
// the copy computes, and it lies in the bucket of that hash.
bool string_agrees(lua_State* L, const global_State* g, const char* s, size_t length) {
  auto* ts = static_cast<const TString*>(lua_topointer(L, -1));
  if (ts == nullptr || ts->tt != LUA_VSHRSTR) return false;
  uint32_t h = string_hash(g->seed, s, length);
  if (ts->hash != h) return false;
  for (const TString* in = g->strt.hash[lmod(h, g->strt.size)]; in != nullptr; in = in->u.hnext)
    if (in == ts) return true;
  return false;
}

}  // namespace

// As luaS_hash; check_hints compares it with the hashes Lua stores.
uint32_t string_hash(uint32_t seed, const char* s, size_t length) {
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  for (size_t l = length; l > 0; l--) h ^= (h << 5) + (h >> 2) + static_cast<unsigned char>(s[l - 1]);
  return h;
}

bool check_hints(lua_State* L) {
  hintsOn = false;
  const global_State* g = global_of(L);
  if (g == nullptr) return false;
  int top = lua_gettop(L);
  static const char kName[] = "vandrel";
  lua_createtable(L, 0, 1);
  lua_pushlstring(L, kName, sizeof kName - 1);
  auto* key = static_cast<const TString*>(lua_topointer(L, -1));
  bool agree = string_agrees(L, g, kName, sizeof kName - 1);
  // Alone in a table, the key lies at its main position.
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  const Table* t = table_at(L, -1);
  if (agree && t != nullptr) {
    const Node* n = gnode(t, lmod(key->hash, sizenode(t)));
    agree = keyisshrstr(n) && keystrval(n) == key;
  }
  lua_settop(L, top);
  hintsOn = agree;
  return agree;
}

bool hints_on() { return hintsOn; }

uint32_t Prefetch::hash(const char* s, size_t length) const {
  return buckets_ == nullptr ? 0 : string_hash(seed_, s, length);
}

Prefetch::Prefetch(lua_State* L, int table) {
  const global_State* g = hintsOn ? global_of(L) : nullptr;
  if (g == nullptr) return;
  uint32_t size = static_cast<uint32_t>(g->strt.size);
  if ((size & (size - 1)) != 0 || !region::holds(g->strt.hash, size * sizeof(TString*))) return;
  buckets_ = reinterpret_cast<const void* const*>(g->strt.hash);
  bucketMask_ = size - 1;
  seed_ = g->seed;
  if (table == 0) return;
  const Table* t = table_at(L, table);
  if (t == nullptr) return;
  size = sizenode(t);
  if (region::holds(t->node, size * sizeof(Node))) {
    nodes_ = reinterpret_cast<const char*>(t->node);
    nodeMask_ = size - 1;
  }
}

const void* Prefetch::bucket(uint32_t h) const {
  return buckets_ == nullptr ? nullptr : &buckets_[h & bucketMask_];
}

const void* Prefetch::node(uint32_t h) const {
  return nodes_ == nullptr ? nullptr : nodes_ + (h & nodeMask_) * sizeof(Node);
}

void Prefetch::ahead(uint32_t h) {
  if (buckets_ == nullptr) return;
  Pending& p = pending_[count_++ % kAhead];
  p.bucket = bucket(h);
  prefetch(p.bucket);
  p.node = node(h);
  if (p.node != nullptr) prefetch(p.node);
  // Half way to its store, a name's bucket and node are in the cache: bring
  // in the first string of the bucket and the key the node holds, which Lua
  // compares or rehashes.
  if (count_ <= kAhead / 2) return;
  const Pending& q = pending_[(count_ - 1 - kAhead / 2) % kAhead];
  // (The line of the string's length and next string, and the line of the
  // key's hash: a string that starts late in a line has them in the next.)
  const char* first = *static_cast<const char* const*>(q.bucket);
  if (first != nullptr) prefetch(first + offsetof(TString, u));
  if (q.node != nullptr) {
    const Node* n = static_cast<const Node*>(q.node);
    if (keyiscollectable(n)) prefetch(reinterpret_cast<const char*>(gckey(n)) + offsetof(TString, hash));
  }
}

// The helper that hashes ahead. It writes the lists one after the other
// into `hashes`, each list's place into `lists`, and publishes how far it
// has come; the script's thread reads no further than that.
namespace {

struct ListRecord {
  const void* key;
  uint32_t start;  // in hashes
  uint32_t count;
};

constexpr uint32_t kLists = 1u << 14;
constexpr uint32_t kPublish = 64;  // names hashed between two publications

struct Helper {
  void* memory;
  uint32_t* hashes;
  size_t capacity;
  ListRecord* lists;
  uint32_t seed;
  HashedNames::Walk walk;
  HANDLE thread;
  // The helper's.
  uint32_t begun;    // lists
  uint32_t written;  // hashes
  // Shared.
  std::atomic<uint32_t> listsBegun;
  std::atomic<uint32_t> done;   // hashes[0, done) are written
  std::atomic<uint32_t> taken;  // lists the script's thread has passed
  std::atomic<bool> stopping;
  // The script's thread's.
  uint32_t next;
  bool off;
} helper;

DWORD WINAPI run_helper(void*) {
  HashedNames names;
  helper.walk(names);
  return 0;
}

}  // namespace

bool HashedList::get(uint32_t i, uint32_t* hash) const {
  if (i >= count_) return false;
  if (static_cast<size_t>(hashes_ - helper.hashes) + i >= helper.done.load(std::memory_order_acquire)) return false;
  *hash = hashes_[i];
  return true;
}

void HashedNames::start(lua_State* L, Walk walk, size_t capacity) {
  const global_State* g = hintsOn ? global_of(L) : nullptr;
  if (g == nullptr || helper.memory != nullptr) return;
  size_t bytes = capacity * sizeof(uint32_t) + kLists * sizeof(ListRecord);
  helper.memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (helper.memory == nullptr) return;
  helper.lists = static_cast<ListRecord*>(helper.memory);
  helper.hashes = reinterpret_cast<uint32_t*>(helper.lists + kLists);
  helper.capacity = capacity;
  helper.seed = g->seed;
  helper.walk = walk;
  helper.thread = CreateThread(nullptr, 64 * 1024, run_helper, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (helper.thread == nullptr) stop();
}

void HashedNames::hash(const void* key, uint32_t count, const void* context, NameOf name) {
  if (helper.stopping.load(std::memory_order_relaxed) || helper.begun == kLists ||
      count > helper.capacity - helper.written)
    return;
  uint32_t k = helper.begun++;
  uint32_t start = helper.written;
  helper.written += count;
  helper.lists[k] = {key, start, count};
  helper.listsBegun.store(k + 1, std::memory_order_release);
  // A list the script's thread has passed is left unhashed. (Should the two
  // threads cross here, the script's thread may read it unhashed: poor
  // hints, nothing worse.)
  if (helper.taken.load(std::memory_order_relaxed) > k) return;
  for (uint32_t i = 0; i < count; i++) {
    NameText t = name(context, i);
    helper.hashes[start + i] = string_hash(helper.seed, t.s, t.length);
    if ((i + 1) % kPublish == 0) helper.done.store(start + i + 1, std::memory_order_release);
  }
  helper.done.store(helper.written, std::memory_order_release);
}

HashedList HashedNames::next(const void* key, uint32_t count) {
  HashedList list;
  if (helper.memory == nullptr || helper.off) return list;
  uint32_t k = helper.next++;
  helper.taken.store(helper.next, std::memory_order_relaxed);
  if (k >= helper.listsBegun.load(std::memory_order_acquire)) return list;
  const ListRecord& r = helper.lists[k];
  if (r.key != key || r.count != count) {  // the helper walks other lists
    helper.off = true;
    return list;
  }
  list.hashes_ = helper.hashes + r.start;
  list.count_ = count;
  return list;
}

void HashedNames::stop() {
  if (helper.thread != nullptr) {
    helper.stopping.store(true, std::memory_order_relaxed);
    WaitForSingleObject(helper.thread, INFINITE);
    CloseHandle(helper.thread);
  }
  if (helper.memory != nullptr) VirtualFree(helper.memory, 0, MEM_RELEASE);
  helper.memory = nullptr;
  helper.thread = nullptr;
  helper.off = true;
}
