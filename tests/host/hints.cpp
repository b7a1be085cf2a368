// The start-up hints' copies of Lua's private rules against the Lua this
// program is built with: the string hash against the hashes Lua stores in
// its strings, and a string key's main position against where Lua puts it.
// The hints must be on exactly when the copies agree, and must agree on the
// release they were verified with (VANDREL_HINTS_LUA_RELEASE_NUM); on
// another release they may be off, and the result says so.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host.hpp"
#include "prefetch.hpp"

extern "C" {
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
}

namespace {

FILE* out;

void check(const std::string& name, bool ok, const std::string& why = "") {
  if (ok)
    std::fprintf(out, "ok %s\n", name.c_str());
  else
    std::fprintf(out, "not ok %s: %s\n", name.c_str(), why.empty() ? "condition is false" : why.c_str());
}

// Short strings of every length, with bytes of every value.
std::string sample(size_t length, unsigned salt) {
  std::string s;
  for (size_t i = 0; i < length; i++) s.push_back(static_cast<char>((i * 37 + salt * 101 + 7) & 0xFF));
  return s;
}

void nothing(lua_State*) {}

}  // namespace

int main() {
  const char* path = std::getenv("VANDREL_TEST_RESULT");
  if (path == nullptr || (out = std::fopen(path, "w")) == nullptr) return 1;
  lua_State* L = luaW_newstate(16, nothing);
  check("a state", L != nullptr);
  if (L == nullptr) return 1;
  const bool on = hints_on();
  const global_State* g = G(L);
  Prefetch strings(L, 0);

  // The hash of interned strings, and where Lua keeps them.
  bool hashes = true, buckets = true;
  std::string first;
  for (unsigned salt = 0; salt < 4; salt++) {
    for (size_t length = 0; length <= LUAI_MAXSHORTLEN; length++) {
      std::string s = sample(length, salt);
      lua_pushlstring(L, s.data(), s.size());
      auto* ts = static_cast<const TString*>(lua_topointer(L, -1));
      uint32_t h = string_hash(g->seed, s.data(), s.size());
      if (ts->hash != h && hashes) {
        hashes = false;
        first = "length " + std::to_string(length) + ": Lua's hash " + std::to_string(ts->hash) + ", the copy's " +
                std::to_string(h);
      }
      if (on) {
        bool found = false;
        auto* bucket = static_cast<const TString* const*>(strings.bucket(h));
        for (const TString* in = bucket ? *bucket : nullptr; in != nullptr; in = in->u.hnext) found |= in == ts;
        buckets &= found && strings.hash(s.data(), s.size()) == h;
      }
      lua_settop(L, -2);
    }
  }

  // A string key's main position: alone in a table, the key is there.
  bool positions = true, nodes = true;
  for (unsigned salt = 0; salt < 8; salt++) {
    std::string s = sample(5 + salt, salt);
    lua_createtable(L, 0, 4);
    lua_pushlstring(L, s.data(), s.size());
    auto* key = static_cast<const TString*>(lua_topointer(L, -1));
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    auto* t = static_cast<const Table*>(lua_topointer(L, -1));
    const Node* main = gnode(t, lmod(key->hash, sizenode(t)));
    positions &= keyisshrstr(main) && keystrval(main) == key;
    if (on) nodes &= Prefetch(L, lua_gettop(L)).node(key->hash) == main;
    lua_settop(L, -2);
  }

  const bool agree = hashes && positions;
  std::printf("start-up hints %s: %s %s the copies of its string hash and key placement\n", on ? "on" : "off",
              LUA_RELEASE, agree ? "agrees with" : "differs from");
  check("the hints are on exactly when their copies agree with this Lua", on == agree,
        std::string("hints ") + (on ? "on" : "off") + ", copies " + (agree ? "agree" : "disagree") +
            (first.empty() ? "" : " (" + first + ")"));
  if (LUA_VERSION_RELEASE_NUM == VANDREL_HINTS_LUA_RELEASE_NUM) {
    check("on " LUA_RELEASE ", the release they were verified with, the string hash agrees", hashes, first);
    check("and a string key's main position too", positions);
  } else {
    check(std::string(LUA_RELEASE ", not the release the hints were verified with: they are ") +
              (agree ? "on, its rules agree" : "off, its rules differ"),
          true);
  }
  if (on) {
    check("the hints find each string in its bucket", buckets);
    check("and each key in its node", nodes);
  }
  std::fprintf(out, "done\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
