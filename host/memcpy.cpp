// Short copies done here: most copies the host makes are of a few dozen
// bytes (Lua's strings), and the runtime library's memcpy under Wine is a
// slow path for those. Longer ones go to the runtime library's.
#include <cstddef>
#include <cstdint>

extern "C" void* __real_memcpy(void* to, const void* from, size_t n);

namespace {

// n bytes, from N to 2N, as two overlapping blocks of N (constant sizes:
// plain loads and stores).
template <size_t N>
inline void move_pair(char* to, const char* from, size_t n) {
  char head[N], tail[N];
  __builtin_memcpy(head, from, N);
  __builtin_memcpy(tail, from + n - N, N);
  __builtin_memcpy(to, head, N);
  __builtin_memcpy(to + n - N, tail, N);
}

}  // namespace

extern "C" void* __wrap_memcpy(void* to, const void* from, size_t n) {
  auto* d = static_cast<char*>(to);
  auto* s = static_cast<const char*>(from);
  if (n > 64) return __real_memcpy(to, from, n);
  if (n >= 32) {
    move_pair<32>(d, s, n);
  } else if (n >= 16) {
    move_pair<16>(d, s, n);
  } else if (n >= 8) {
    move_pair<8>(d, s, n);
  } else if (n >= 4) {
    move_pair<4>(d, s, n);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
  return to;
}
