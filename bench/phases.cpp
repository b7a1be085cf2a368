// Start-up by phase: the host's state with the standard libraries, then the
// master registration's steps with each kind of store timed on its own, and
// the memory they leave. The host does the same work in the same order.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "families.hpp"
#include "region.hpp"
#include "register_all.hpp"

namespace {

enum Phase { STATE, KEYS, CONSTANTS, WRAPPERS, TYPES, TYPEDEFS, CALLBACKS, ALIASES, CLOSE, PHASES };
const char* const kNames[] = {"state and libraries", "field keys", "constants", "wrappers", "types",
                              "typedefs", "callback types", "aliases", "end of start-up"};
double spent[PHASES];
LARGE_INTEGER frequency, mark;

void lap(Phase phase) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  spent[phase] += double(now.QuadPart - mark.QuadPart) / double(frequency.QuadPart);
  mark = now;
}

// The phases of the kinds of members follow the registrar's order.
constexpr int member_phase(vandrel::MemberKind kind) { return CONSTANTS + static_cast<int>(kind); }
static_assert(WRAPPERS == member_phase(vandrel::MEMBER_WRAPPERS) && TYPES == member_phase(vandrel::MEMBER_TYPES) &&
              TYPEDEFS == member_phase(vandrel::MEMBER_TYPEDEFS) &&
              CALLBACKS == member_phase(vandrel::MEMBER_CALLBACKS) && ALIASES == member_phase(vandrel::MEMBER_ALIASES));

void register_timed(lua_State* L, const vandrel::Area& area) {
  for (int k = 0; k < vandrel::MEMBER_KINDS; k++) {
    vandrel::kAreaStores[k](L, area);
    lap(static_cast<Phase>(member_phase(static_cast<vandrel::MemberKind>(k))));
  }
}

// The phase of a step that is not an area's registrar.
Phase phase_of(vandrel::StepAction action) {
  switch (action) {
    case vandrel::STEP_STRUCT:
      return TYPES;
    case vandrel::STEP_TYPEDEF:
      return TYPEDEFS;
    default:
      return static_cast<Phase>(member_phase(vandrel::step_kind(action)));
  }
}

}  // namespace

// bench_startup [FILE]: the figures go to FILE, or to the standard output.
int main(int argc, char** argv) {
  using namespace vandrel;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&mark);
  lua_State* L = luaW_newstate(vandrel_global_count, hash_names_ahead);
  lap(STATE);
  begin_registration(L);
  lap(KEYS);
  for (uint32_t i = 0; i < vandrel_registration_steps; i++) {
    const RegistrationStep& s = vandrel_registration[i];
    if (s.action == STEP_AREA) {
      register_timed(L, *s.area);
    } else {
      run_step(L, s);
      lap(phase_of(s.action));
    }
  }
  end_registration(L);
  region::close();
  lap(CLOSE);
  FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (out == nullptr) return 1;
  double total = 0;
  for (int p = 0; p < PHASES; p++) {
    std::fprintf(out, "%-20s %7.1f ms\n", kNames[p], spent[p] * 1000);
    total += spent[p];
  }
  std::fprintf(out, "%-20s %7.1f ms\n", "in all", total * 1000);
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  std::fprintf(out, "Lua heap %.1f MiB, private bytes %.1f MiB, working set %.1f MiB\n",
              (lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0) / 1024.0,
              counters.PagefileUsage / 1048576.0, counters.WorkingSetSize / 1048576.0);
  return std::fclose(out) == 0 ? 0 : 1;
}
