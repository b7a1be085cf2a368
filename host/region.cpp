#include "region.hpp"

#include <windows.h>

#include <lua.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace region {
namespace {

constexpr size_t kReserve = size_t(1) << 30;  // address space only
constexpr size_t kCommit = size_t(4) << 20;   // committed this much at a time
constexpr size_t kLead = size_t(512) << 10;   // how far ahead the helper faults pages in
constexpr size_t kPage = 4096;
// Strings and tables need 8 bytes of alignment; userdata, whose memory Lua
// aligns for any type, as much as the C heap gives.
constexpr size_t kAlign = 8;
constexpr size_t kUserdataAlign = 16;

char* base;       // the reservation; null when the region is not open
char* next;       // where the next block starts
char* committed;  // the end of committed memory
bool closed;

// The helper thread faults pages in while registration runs on the script's
// thread: the region's first pages, the image's data, which registration
// reads once, then the region's pages a little ahead of the allocator. It ends before start-up
// does, so scripts see one thread.
std::atomic<char*> sharedNext;       // `next` and `committed`, for the helper
std::atomic<char*> sharedCommitted;
std::atomic<bool> stopping;
HANDLE helper;
HANDLE wake;  // set by close(), so that the helper ends at once

void touch_image_data() {
  auto* image = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; i++) {
    if (std::memcmp(section[i].Name, ".rdata", 7) != 0 && std::memcmp(section[i].Name, ".data", 6) != 0) continue;
    const char* start = image + section[i].VirtualAddress;
    for (size_t at = 0; at < section[i].Misc.VirtualSize && !stopping.load(std::memory_order_relaxed); at += kPage)
      (void)*static_cast<const volatile char*>(start + at);
  }
}

// The region's first megabytes, which Lua fills as the state is made: its
// string table and the globals table, sized for the bindings (4 and 6 MiB).
constexpr size_t kFirst = size_t(12) << 20;

DWORD WINAPI prefault(void*) {
  char* done = base;
  for (; done < base + kFirst && !stopping.load(std::memory_order_relaxed); done += kPage)
    reinterpret_cast<std::atomic<char>*>(done)->fetch_or(0);
  touch_image_data();
  while (!stopping.load(std::memory_order_acquire)) {
    char* target = sharedNext.load(std::memory_order_relaxed) + kLead;
    char* limit = sharedCommitted.load(std::memory_order_acquire);
    if (target > limit) target = limit;
    if (done >= target) {
      WaitForSingleObject(wake, 1);
      continue;
    }
    // An atomic no-op: the script's thread may be writing to the page.
    for (; done < target; done += kPage) reinterpret_cast<std::atomic<char>*>(done)->fetch_or(0);
  }
  return 0;
}

// Committed memory up to `end`, in steps of kCommit.
bool commit(char* end) {
  if (end <= committed) return true;
  size_t grow = (end - committed + kCommit - 1) / kCommit * kCommit;
  if (grow > static_cast<size_t>(base + kReserve - committed)) grow = base + kReserve - committed;
  if (committed + grow < end || VirtualAlloc(committed, grow, MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
  committed += grow;
  sharedCommitted.store(committed, std::memory_order_release);
  return true;
}

// A new region block of n bytes, or null when the region cannot give one.
void* bump(size_t n, size_t align = kAlign) {
  if (closed || base == nullptr) return nullptr;
  char* start = base + ((next - base + align - 1) & ~(align - 1));
  n = (n + kAlign - 1) & ~(kAlign - 1);
  if (n > static_cast<size_t>(base + kReserve - start)) return nullptr;
  // Committed a lead ahead, for the helper to fault in.
  if (!commit(start + n + kLead) && !commit(start + n)) return nullptr;
  next = start + n;
  sharedNext.store(next, std::memory_order_relaxed);
  return start;
}

bool ours(const void* p) {
  return static_cast<uintptr_t>(static_cast<const char*>(p) - base) < static_cast<uintptr_t>(next - base);
}

}  // namespace

void open() {
  base = static_cast<char*>(VirtualAlloc(nullptr, kReserve, MEM_RESERVE, PAGE_READWRITE));
  if (base == nullptr) return;
  next = committed = base;
  sharedNext.store(next);
  if (!commit(base + kFirst)) return;
  wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake != nullptr)
    helper = CreateThread(nullptr, 64 * 1024, prefault, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

void* alloc(void*, void* ptr, size_t osize, size_t nsize) {
  if (ptr != nullptr && ours(ptr)) {
    if (nsize == 0) return nullptr;  // freed: it stays where it is
    if (nsize <= osize) return ptr;  // shrunk in place
    void* moved = bump(nsize);       // grown: copied, never given to the heap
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

void close() {
  closed = true;
  if (helper != nullptr) {
    stopping.store(true, std::memory_order_release);
    SetEvent(wake);
    WaitForSingleObject(helper, INFINITE);
    CloseHandle(helper);
    helper = nullptr;
  }
  if (wake != nullptr) {
    CloseHandle(wake);
    wake = nullptr;
  }
}

bool holds(const void* p, size_t n) {
  return ours(p) && n <= static_cast<size_t>(next - static_cast<const char*>(p));
}

}  // namespace region
