-- Per-call cost of wrappers and callbacks, against Lua's own math.abs in
-- the same process, and the time of a full collection.
-- Run: vandrel.exe bench/calls.lua (prints to a console).
local N = tonumber(os.getenv("VANDREL_BENCH_N")) or 1000000

local freq = INT64(1)
QueryPerformanceFrequency(freq)
local counter = INT64(1)
local function now()
  QueryPerformanceCounter(counter)
  return counter[0] / freq[0]
end

local function time(f)
  local t0 = now()
  f()
  return now() - t0
end

local abs = math.abs

local rc = RECT()
rc.right, rc.bottom = 100, 100
local pt = POINT()
local proc = WNDPROC(function(hwnd, msg, wparam, lparam) return msg end)

local cases = {
  {"MulDiv(i, 3, 7)", function() local MulDiv = MulDiv for i = 1, N do MulDiv(i, 3, 7) end end},
  {"GetTickCount()", function() local GetTickCount = GetTickCount for i = 1, N do GetTickCount() end end},
  {"4 arguments: SetRect(rc, i, 0, 9, 9)", function() local SetRect = SetRect for i = 1, N do SetRect(rc, i, 0, 9, 9) end end},
  {"struct by value: PtInRect(rc, pt)", function() local PtInRect = PtInRect for i = 1, N do PtInRect(rc, pt) end end},
  {"callback round trip: CallWindowProcA", function()
    local CallWindowProcA = CallWindowProcA
    for i = 1, N // 4 do CallWindowProcA(proc, nil, i, 0, 0) end
  end, 4},
}

-- Each case is timed in alternation with the baseline, best of several
-- rounds, so that drifting machine load affects both alike.
local function abs_loop() for i = 1, N do abs(i) end end
local lines = {}
for _, c in ipairs(cases) do
  local best_base, best = math.huge, math.huge
  for _ = 1, 7 do
    best_base = math.min(best_base, time(abs_loop))
    best = math.min(best, time(c[2]) * (c[3] or 1))
  end
  lines[#lines + 1] = string.format("%-40s %6.1f ns per call, %.2f x math.abs (%.1f ns)",
    c[1], best / N * 1e9, best / best_base, best_base / N * 1e9)
end
-- A full collection walks all that start-up made.
local collections = {}
for i = 1, 7 do collections[i] = time(collectgarbage) end
table.sort(collections)
lines[#lines + 1] = string.format("%-40s %6.1f ms, fastest %.1f ms, of %.0f MiB",
  "full collection: collectgarbage()", collections[4] * 1e3, collections[1] * 1e3,
  collectgarbage("count") / 1024)

local out = os.getenv("VANDREL_BENCH_OUT")
if out then
  local f = assert(io.open(out, "w"))
  f:write(table.concat(lines, "\n"), "\n")
  f:close()
else
  for _, l in ipairs(lines) do print(l) end
  os.execute("pause")
end
