// The API wrapper family: resolve through the caches, convert the
// arguments by kind, call, push the result by kind.
#include <cstring>

#include "families.hpp"

extern "C" uint64_t vandrel_native_call(const void* fn, const uint64_t* args, uint64_t count,
                                        uint64_t* xmm0);

namespace vandrel {
namespace {

constexpr int kMaxArgs = 24;
constexpr size_t kStructBuffer = 1024;

// Structures passed by value: 1, 2, 4 and 8 bytes travel in their slot,
// any other size as the address of a copy the caller owns.
bool in_slot(size_t size) { return size == 1 || size == 2 || size == 4 || size == 8; }

}  // namespace

extern "C" int vandrel_call_wrapper(lua_State* L, Wrapper* w) {
  if (!w->moduleResolved) {
    Library* lib = w->library;
    int loaded = lib->loaded;
    w->moduleResolved = 1;
    if (!loaded) {
      lib->loaded = 1;
      lib->handle = LoadLibraryA(lib->name);
    }
    w->module = lib->handle;
  }
  if (w->module == nullptr) {
    lua_pushstring(L, w->missingLibrary);
    return lua_error(L);
  }
  if (!w->procResolved) {
    w->procResolved = 1;
    w->proc = reinterpret_cast<void*>(GetProcAddress(w->module, w->name));
  }
  if (w->proc == nullptr) {
    lua_pushstring(L, w->missingFunction);
    return lua_error(L);
  }

  const uint8_t* sig = w->signature;
  uint8_t result = sig[0];
  size_t resultSize = sig[1] | (sig[2] << 8);
  int count = sig[3];
  const uint8_t* kinds = sig + 4;

  uint64_t slots[kMaxArgs + 1] = {};
  alignas(16) unsigned char copies[kStructBuffer];
  alignas(16) unsigned char returned[64];
  size_t used = 0;
  uint64_t* args = slots;
  bool hidden = result == RES_STRUCT && !in_slot(resultSize);
  if (hidden) {
    slots[0] = reinterpret_cast<uint64_t>(returned);
    args = slots + 1;
  }
  for (int i = 0; i < count; i++) {
    int idx = i + 1;
    switch (*kinds++) {
      case ARG_PTR:
        args[i] = luaW_toarg(L, idx);
        break;
      case ARG_FNPTR:
        args[i] = reinterpret_cast<uint64_t>(luaW_topointer(L, idx));
        break;
      case ARG_I8:
        args[i] = static_cast<uint8_t>(lua_tointegerx(L, idx, nullptr));
        break;
      case ARG_I16:
        args[i] = static_cast<uint16_t>(lua_tointegerx(L, idx, nullptr));
        break;
      case ARG_I32:
        args[i] = static_cast<uint32_t>(lua_tointegerx(L, idx, nullptr));
        break;
      case ARG_I64:
        args[i] = static_cast<uint64_t>(lua_tointegerx(L, idx, nullptr));
        break;
      case ARG_F32: {
        float f = static_cast<float>(lua_tonumberx(L, idx, nullptr));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        args[i] = bits;
        break;
      }
      case ARG_F64: {
        double d = lua_tonumberx(L, idx, nullptr);
        std::memcpy(&args[i], &d, 8);
        break;
      }
      case ARG_STRUCT: {
        size_t size = kinds[0] | (kinds[1] << 8);
        kinds += 2;
        const void* src = object_at(L, idx, size);
        if (in_slot(size)) {
          std::memcpy(&args[i], src, size);
        } else {
          unsigned char* copy = copies + used;
          used += (size + 15) & ~size_t(15);
          std::memcpy(copy, src, size);
          args[i] = reinterpret_cast<uint64_t>(copy);
        }
        break;
      }
    }
  }

  uint64_t xmm0 = 0;
  uint64_t rax = vandrel_native_call(w->proc, slots, count + (hidden ? 1 : 0), &xmm0);

  switch (result) {
    case RES_VOID:
      return 0;
    case RES_BOOL:
      lua_pushboolean(L, static_cast<int32_t>(rax) != 0);
      return 1;
    case RES_BOOLEAN:
      lua_pushboolean(L, static_cast<uint8_t>(rax) != 0);
      return 1;
    case RES_I8:
      lua_pushinteger(L, static_cast<int8_t>(rax));
      return 1;
    case RES_U8:
      lua_pushinteger(L, static_cast<uint8_t>(rax));
      return 1;
    case RES_I16:
      lua_pushinteger(L, static_cast<int16_t>(rax));
      return 1;
    case RES_U16:
      lua_pushinteger(L, static_cast<uint16_t>(rax));
      return 1;
    case RES_I32:
      lua_pushinteger(L, static_cast<int32_t>(rax));
      return 1;
    case RES_U32:
      lua_pushinteger(L, static_cast<uint32_t>(rax));
      return 1;
    case RES_I64:
      lua_pushinteger(L, static_cast<lua_Integer>(rax));
      return 1;
    case RES_PTR:
      lua_pushlightuserdata(L, reinterpret_cast<void*>(rax));
      return 1;
    case RES_F32: {
      float f;
      uint32_t bits = static_cast<uint32_t>(xmm0);
      std::memcpy(&f, &bits, 4);
      lua_pushnumber(L, f);
      return 1;
    }
    case RES_F64: {
      double d;
      std::memcpy(&d, &xmm0, 8);
      lua_pushnumber(L, d);
      return 1;
    }
    default:
      // A structure result goes no further than here: one result is
      // reported, the topmost value of the caller's own frame.
      return 1;
  }
}

}  // namespace vandrel
