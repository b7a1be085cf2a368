// Callback thunks: a few instructions per callback object, written into one
// executable page, that record the Lua state and the function's registry
// reference and jump to the trampoline of the callback's signature.
#include <windows.h>

#include <cstring>

#include "host.hpp"

unsigned char* thunkPage;
unsigned char* thunkNext;
lua_State* callbackState;
int64_t callbackRef;

namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kLargestThunk = 52;

bool fits_short(uint64_t v) { return v <= 0x7FFFFFFFu; }

unsigned char* put(unsigned char* p, const void* bytes, size_t n) {
  std::memcpy(p, bytes, n);
  return p + n;
}

// RAX := v
unsigned char* load_rax(unsigned char* p, uint64_t v) {
  if (fits_short(v)) {
    static const unsigned char op[] = {0x48, 0xC7, 0xC0};
    uint32_t imm = static_cast<uint32_t>(v);
    return put(put(p, op, 3), &imm, 4);
  }
  static const unsigned char op[] = {0x48, 0xB8};
  return put(put(p, op, 2), &v, 8);
}

// [address] := RAX
unsigned char* store_rax(unsigned char* p, const void* address) {
  uint64_t a = reinterpret_cast<uint64_t>(address);
  if (fits_short(a)) {
    static const unsigned char op[] = {0x48, 0x89, 0x04, 0x25};
    uint32_t imm = static_cast<uint32_t>(a);
    return put(put(p, op, 4), &imm, 4);
  }
  static const unsigned char op[] = {0x48, 0xA3};
  return put(put(p, op, 2), &a, 8);
}

}  // namespace

void* luaW_newcallback(void* trampoline, lua_State* L) {
  // Referenced first, so a refused callback still keeps its value.
  int64_t ref = luaL_ref(L, LUA_REGISTRYINDEX);
  if (static_cast<size_t>(thunkNext - thunkPage) > kPageSize - kLargestThunk)
    luaL_error(L,
               "more than 78 callbacks allocated; file a feature request to help me "
               "understand why you'd even need this many");
  // A coroutine's state stays allocated for as long as a thunk names it: a
  // trampoline tells the coroutine by its address, which no later coroutine
  // may take.
  if (!lua_pushthread(L)) luaL_ref(L, LUA_REGISTRYINDEX);
  else lua_settop(L, -2);

  DWORD old;
  if (!VirtualProtect(thunkPage, kPageSize, PAGE_READWRITE, &old))
    luaL_error(L, "could not set virtual memory to readwrite");

  unsigned char* thunk = thunkNext;
  unsigned char* p = thunk;
  p = load_rax(p, reinterpret_cast<uint64_t>(L));
  p = store_rax(p, &callbackState);
  p = load_rax(p, static_cast<uint64_t>(ref));
  p = store_rax(p, &callbackRef);
  p = load_rax(p, reinterpret_cast<uint64_t>(trampoline));
  static const unsigned char jmp_rax[] = {0xFF, 0xE0};
  p = put(p, jmp_rax, 2);
  thunkNext = p;

  if (!VirtualProtect(thunkPage, kPageSize, PAGE_EXECUTE, &old))
    luaL_error(L, "could not set virtual memory to executable");
  FlushInstructionCache(GetCurrentProcess(), thunk, static_cast<SIZE_T>(p - thunk));
  return thunk;
}
