/* The reference for the wrapper benchmark: the same exports called from C
   through their addresses, as a wrapper calls them. */
#include <windows.h>
#include <stdio.h>

/* Times three Windows exports in five rounds and prints the fastest round of each as nanoseconds
   per call. Each figure includes the loop and the update of the sink. */
typedef int (WINAPI *MulDivFn)(int, int, int);
typedef DWORD (WINAPI *TickFn)(void);
typedef LRESULT (WINAPI *CallProcFn)(WNDPROC, HWND, UINT, WPARAM, LPARAM);

static LRESULT CALLBACK echo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  (void)hwnd; (void)wparam; (void)lparam;
  return msg;
}

static double now(void) {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  /* Seconds; dividing as doubles keeps the fraction that an integer division would drop. */
  return (double)c.QuadPart / (double)f.QuadPart;
}

int main(void) {
  HMODULE k32 = LoadLibraryA("kernel32");
  MulDivFn muldiv = (MulDivFn)(void*)GetProcAddress(k32, "MulDiv");
  TickFn tick = (TickFn)(void*)GetProcAddress(k32, "GetTickCount");
  CallProcFn callproc = (CallProcFn)(void*)GetProcAddress(LoadLibraryA("user32"), "CallWindowProcA");
  const int n = 10000000;
  /* Volatile, so every addition is a real load and store that the compiler must keep. */
  volatile int sink = 0;
  double best_muldiv = 1e9, best_tick = 1e9, best_proc = 1e9;
  for (int round = 0; round < 5; round++) {
    double t0 = now();
    for (int i = 1; i <= n; i++) sink += muldiv(i, 3, 7);
    double t1 = now();
    for (int i = 1; i <= n; i++) sink += (int)tick();
    double t2 = now();
    if (t1 - t0 < best_muldiv) best_muldiv = t1 - t0;
    if (t2 - t1 < best_tick) best_tick = t2 - t1;
    /* A fresh reading, so the comparisons above are not charged to the third loop. */
    double t3 = now();
    for (int i = 1; i <= n / 10; i++) sink += (int)callproc(echo_proc, NULL, (UINT)i, 0, 0);
    double t4 = now();
    /* Only n / 10 calls ran, so the time is scaled to n: 0.02 s for 1,000,000 calls counts as 0.2
       s, printed as 20.0 ns. */
    if ((t4 - t3) * 10 < best_proc) best_proc = (t4 - t3) * 10;
  }
  printf("native MulDiv(i, 3, 7): %.1f ns per call\n", best_muldiv / n * 1e9);
  printf("native GetTickCount(): %.1f ns per call\n", best_tick / n * 1e9);
  printf("native CallWindowProcA on a C window procedure: %.1f ns per call\n", best_proc / n * 1e9);
  return 0;
}
