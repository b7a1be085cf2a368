// Entry point and start-up order of the script host.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.hpp"
#include "region.hpp"
#include "register_all.hpp"

namespace {

// Runs as the message handler of every protected call: the script's own
// handleerror if it has one, else a console report and a pause.
const char errorHandlerChunk[] =
    "if handleerror then handleerror(...) else print('ERROR: '..(...)) os.execute('pause') end";

constexpr size_t kPathBytes = 260;

// Raises its argument, so a load failure reaches the error handler the way a
// run-time error does.
int raise_message(lua_State* L) { return lua_error(L); }

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInst, PWSTR pCmdLine, int nCmdShow) {
  luaW_scriptThread = GetCurrentThreadId();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 1;
  if (argc < 2) {
    luaW_openconsole();
    printf("To use Vandrel:\r\n");
    printf("   Create a file with extension .vand and run that file\r\n\r\n");
    system("pause");
    return 0;
  }

  // The path only when its UTF-8 form fits with its NUL; else it stays empty
  // and the loader reports the empty path.
  char path[kPathBytes];
  std::memset(path, 0, sizeof path);
  int needed = WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, nullptr, 0, nullptr, nullptr);
  if (needed > 0 && static_cast<size_t>(needed) <= kPathBytes)
    WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, path, static_cast<int>(kPathBytes), nullptr, nullptr);
  LocalFree(argv);

  thunkPage = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  thunkNext = thunkPage;

  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC boot_res = FindResourceW(self, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(256));
  HGLOBAL boot_handle = LoadResource(self, boot_res);
  DWORD boot_size = SizeofResource(self, boot_res);
  const char* boot = static_cast<const char*>(LockResource(boot_handle));

  lua_State* L = luaW_newstate(vandrel_global_count, hash_names_ahead);
  if (L == nullptr) return 1;
  luaW_mainState = L;

  luaL_loadbufferx(L, errorHandlerChunk, sizeof(errorHandlerChunk) - 1, errorHandlerChunk, nullptr);
  errorHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);

  register_all(L);

  luaL_newmetatable(L, "L");
  lua_pushcfunction(L, luaW_widetostring);
  lua_setfield(L, -2, "__tostring");
  lua_settop(L, -2);

  lua_pushcfunction(L, luaW_memtostr);
  lua_setglobal(L, "memtostr");
  lua_pushcfunction(L, luaW_widestring);
  lua_setglobal(L, "L");
  lua_pushlightuserdata(L, hInstance);
  lua_setglobal(L, "hInstance");
  lua_pushlightuserdata(L, hPrevInst);
  lua_setglobal(L, "hPrevInst");
  lua_pushlightuserdata(L, pCmdLine);
  lua_setglobal(L, "pCmdLine");
  lua_pushinteger(L, nCmdShow);
  lua_setglobal(L, "nCmdShow");

  region::close();  // from here on, blocks come from the C heap

  // Unprotected: a damaged boot chunk ends the process through the panic
  // function.
  luaL_loadbufferx(L, boot, boot_size, "_boot", "B");
  lua_call(L, 0, 0);
  lua_gc(L, LUA_GCRESTART);

  lua_rawgeti(L, LUA_REGISTRYINDEX, errorHandlerRef);
  if (luaL_loadfilex(L, path, nullptr) == LUA_OK) {
    lua_pcallk(L, 0, 0, -2, 0, nullptr);
  } else {
    lua_pushcfunction(L, raise_message);
    lua_insert(L, -2);
    lua_pcallk(L, 1, 0, -3, 0, nullptr);
  }
  return 0;
}
