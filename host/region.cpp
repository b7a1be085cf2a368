#include "region.hpp"

#include <windows.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace region {
namespace {

constexpr size_t kReserve = size_t(1) << 30;   // address space only
constexpr size_t kCommit = size_t(4) << 20;    // committed this much at a time
// Strings and tables need 8 bytes of alignment; userdata, whose memory Lua
// aligns for any type, as much as the C heap gives.
constexpr size_t kAlign = 8;
constexpr size_t kUserdataAlign = 16;

char* base;       // the reservation, made on first use
char* next;       // where the next block starts
char* committed;  // the end of committed memory
bool closed;

// A new region block of n bytes, or null when the region cannot give one.
void* bump(size_t n, size_t align = kAlign) {
  if (closed) return nullptr;
  if (base == nullptr) {
    base = static_cast<char*>(VirtualAlloc(nullptr, kReserve, MEM_RESERVE, PAGE_READWRITE));
    if (base == nullptr) {
      closed = true;
      return nullptr;
    }
    next = committed = base;
  }
  char* start = base + ((next - base + align - 1) & ~(align - 1));
  n = (n + kAlign - 1) & ~(kAlign - 1);
  if (n > static_cast<size_t>(base + kReserve - start)) return nullptr;
  next = start;
  if (n > static_cast<size_t>(committed - next)) {
    size_t grow = (next + n - committed + kCommit - 1) / kCommit * kCommit;
    if (grow > static_cast<size_t>(base + kReserve - committed)) grow = base + kReserve - committed;
    if (VirtualAlloc(committed, grow, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
    committed += grow;
  }
  void* p = next;
  next += n;
  return p;
}

bool ours(const void* p) {
  return static_cast<uintptr_t>(static_cast<const char*>(p) - base) < static_cast<uintptr_t>(next - base);
}

}  // namespace

void* alloc(void*, void* ptr, size_t osize, size_t nsize) {
  if (ptr != nullptr && ours(ptr)) {
    if (nsize == 0) return nullptr;     // freed: it stays where it is
    if (nsize <= osize) return ptr;     // shrunk in place
    void* moved = bump(nsize);          // grown: copied, never given to the heap
    if (moved == nullptr) moved = std::malloc(nsize);
    if (moved != nullptr) std::memcpy(moved, ptr, osize);
    return moved;
  }
  if (nsize == 0) {
    std::free(ptr);
    return nullptr;
  }
  if (ptr == nullptr) {  // osize is the kind of object
    if (void* p = bump(nsize, osize == LUA_TUSERDATA ? kUserdataAlign : kAlign)) return p;
    return std::malloc(nsize);
  }
  return std::realloc(ptr, nsize);
}

void close() { closed = true; }

bool holds(const void* p, size_t n) {
  return ours(p) && n <= static_cast<size_t>(next - static_cast<const char*>(p));
}

}  // namespace region
