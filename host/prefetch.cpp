#include "prefetch.hpp"

#include "region.hpp"

extern "C" {
#include "lstate.h"
}

namespace {

// An explicit instruction: the compiler may drop __builtin_prefetch.
inline void prefetch(const void* p) { asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p))); }

}  // namespace

// As Lua hashes a string.
uint32_t Prefetch::hash(const char* s, size_t length) const {
  if (buckets_ == nullptr) return 0;
  uint32_t h = seed_ ^ static_cast<uint32_t>(length);
  for (size_t l = length; l > 0; l--) h ^= (h << 5) + (h >> 2) + static_cast<unsigned char>(s[l - 1]);
  return h;
}

Prefetch::Prefetch(lua_State* L, int table) {
  if (!region::holds(L, sizeof(lua_State))) return;
  const global_State* g = G(L);
  if (!region::holds(g, sizeof(global_State))) return;
  uint32_t size = static_cast<uint32_t>(g->strt.size);
  if ((size & (size - 1)) != 0 || !region::holds(g->strt.hash, size * sizeof(TString*))) return;
  buckets_ = reinterpret_cast<const void* const*>(g->strt.hash);
  bucketMask_ = size - 1;
  seed_ = g->seed;
  if (table == 0) return;
  auto* t = static_cast<const Table*>(lua_topointer(L, table));
  if (t == nullptr || !region::holds(t, sizeof(Table))) return;
  size = sizenode(t);
  if (region::holds(t->node, size * sizeof(Node))) {
    nodes_ = reinterpret_cast<const char*>(t->node);
    nodeMask_ = size - 1;
  }
}

void Prefetch::ahead(uint32_t h) {
  if (buckets_ == nullptr) return;
  Pending& p = pending_[count_++ % kAhead];
  p.bucket = &buckets_[h & bucketMask_];
  prefetch(p.bucket);
  p.node = nodes_ != nullptr ? nodes_ + (h & nodeMask_) * sizeof(Node) : nullptr;
  if (p.node != nullptr) prefetch(p.node);
  // Half way to its store, a name's bucket and node are in the cache: bring
  // in the first string of the bucket and the key the node holds, which Lua
  // compares or rehashes.
  if (count_ <= kAhead / 2) return;
  const Pending& q = pending_[(count_ - 1 - kAhead / 2) % kAhead];
  const void* first = *static_cast<const void* const*>(q.bucket);
  if (first != nullptr) prefetch(first);
  if (q.node != nullptr) {
    const Node* n = static_cast<const Node*>(q.node);
    if (keyiscollectable(n)) prefetch(gckey(n));
  }
}
