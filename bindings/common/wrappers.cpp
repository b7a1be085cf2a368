// API wrappers: resolution through the module, library and proc caches.
// Each flag is set before its lookup, so a failure is final.
#include <windows.h>

#include "invoke.hpp"

namespace vandrel {

lua_State* nativeCallState;

void* resolve_export(lua_State* L, Wrapper* w) {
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
    lua_error(L);
  }
  if (!w->procResolved) {
    w->procResolved = 1;
    w->proc = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(w->module), w->name));
  }
  if (w->proc == nullptr) {
    lua_pushstring(L, w->missingFunction);
    lua_error(L);
  }
  return w->proc;
}

}  // namespace vandrel
