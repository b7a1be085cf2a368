#include <windows.h>

#include <cstdio>

#include "host.hpp"

// A console for the usage text: UTF-8 both ways, the runtime's stdout and
// stdin reopened on it. When the process already has one, that one is used.
void luaW_openconsole() {
  AllocConsole();
  SetConsoleCP(CP_UTF8);
  SetConsoleOutputCP(CP_UTF8);
  FILE* stream;
  freopen_s(&stream, "CONOUT$", "w", stdout);
  freopen_s(&stream, "CONIN$", "r", stdin);
}
