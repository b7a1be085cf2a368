-- Callback types: constructors, thunks, trampolines and their conversions,
-- through real Windows callers.
local t = require("testing")

local errors = {}
handleerror = function(e) errors[#errors + 1] = tostring(e) end

-- CallWindowProcA calls any procedure address with four register
-- arguments, so it serves every callback type of up to four parameters.
local function call(cb, a, b, c, d) return CallWindowProcA(cb, a, b, c, d) end

-- Objects.
local f = function(...) return 7 end
local a, b = WNDPROC(f), WNDPROC(f)
t.eq("a callback object is a userdata", type(a), "userdata")
t.check("tostring names the type", tostring(a):find("^WNDPROC: ") ~= nil, tostring(a))
local keys = {}
for k in pairs(getmetatable(a)) do keys[#keys + 1] = k end
t.eq("its metatable holds only __name", table.concat(keys, ","), "__name")
t.raises("indexing it names the type", function() return a.x end, "attempt to index a WNDPROC value", false)
local pa, pb = HANDLE(1), HANDLE(1)
pa[0], pb[0] = a, b
t.check("two objects, two thunks", tostring(pa[0]) ~= tostring(pb[0]))
t.eq("both call the function", call(a, nil, 0, 0, 0) + call(b, nil, 0, 0, 0), 14)
t.eq("as an integer argument it gives 0", MulDiv(a, 1, 1), 0)
t.eq("the constructor is a function", type(WNDPROC), "function")
t.eq("callback types have no alias", PROPENUMPROC, nil)
t.eq("the registry holds its metatable", debug.getregistry().WNDPROC.__name, "WNDPROC")

-- Arguments of a window procedure.
local seen
local echo = WNDPROC(function(hwnd, msg, wparam, lparam) seen = {hwnd, msg, wparam, lparam} return 0 end)
call(echo, hInstance, 4294967295, -1, -1)
t.eq("the message arrives positive", seen[2], 4294967295)
t.eq("wParam with all bits set", seen[3], -1)
t.eq("lParam -1", seen[4], -1)
t.eq("a pointer arrives as an integer", math.type(seen[1]), "integer")

-- Results of a window procedure (64-bit integer conversion).
t.each("LRESULT from", {
  {"nothing", function() end, 0}, {"nil", function() return nil end, 0},
  {"false", function() return false end, 0}, {"true", function() return true end, 0},
  {"'12'", function() return "12" end, 12}, {"1.5", function() return 1.5 end, 0},
  {"-5", function() return -5 end, -5}, {"first of two", function() return 3, 4 end, 3},
}, function(name, c) t.eq(name, call(WNDPROC(c[2]), nil, 0, 0, 0), c[3]) end)

-- Result kinds of other signatures, read from the low bits of the result
-- register through the same caller.
local low8 = function(v) return v & 0xFF end
t.each("result", {
  {"cbool true", JsMemoryAllocationCallback, true, 0, low8},
  {"cbool 1", JsMemoryAllocationCallback, 1, 1, low8},
  {"cbool 256", JsMemoryAllocationCallback, 256, 1, low8},
  {"u8 256", URegexFindProgressCallback, 256, 0, low8},
  {"u8 true", URegexFindProgressCallback, true, 0, low8},
  {"u8 -1", URegexFindProgressCallback, -1, 255, low8},
  {"bool 0", WNDENUMPROC, 0, 1, low8},
  {"bool nil", WNDENUMPROC, nil, 0, low8},
  {"i32 2^32+5", PFNCOLHEAPFREE, 4294967296 + 5, 5, function(v) return v & 0xFFFFFFFF end},
  {"ptr integer", UMemReallocFn, 12345, 0, function(v) return v end},
}, function(name, c)
  t.eq(name, c[5](call(c[2](function() return c[3] end), nil, 0, 0, 0)), c[4])
end)
local target = RECT()
local held = HANDLE(1)
held[0] = target
t.eq("ptr result of a value is its block",
  call(UMemReallocFn(function() return target end), nil, 0, 0, 0), tonumber(tostring(held[0]):match("%x+$"), 16))
held[0] = echo
t.eq("ptr result of a callback object is its thunk",
  call(UMemReallocFn(function() return echo end), nil, 0, 0, 0), tonumber(tostring(held[0]):match("%x+$"), 16))

-- BOOL arguments arrive as booleans; bool (one byte) as an integer.
local got
call(LPWSCENABLENSPROVIDER(function(_, enable) got = enable return 0 end), nil, 5, 0, 0)
t.eq("BOOL argument", got, true)
call(PTERMINATION_HANDLER(function(abnormal) got = abnormal end), 0x100, 0, 0, 0)
t.eq("BOOLEAN argument tests its low byte", got, false)
call(GLUtessEdgeFlagDataProc(function(flag) got = flag end), 0x101, 0, 0, 0)
t.eq("an 8-bit argument keeps its low byte, as an integer", got, 1)

-- A structure by value arrives as a copy without metatable.
local pt
call(LPFNACCESSIBLEOBJECTFROMPOINT(function(p) pt = p return 0 end), 0x0000000700000005, 0, 0, 0)
t.eq("the copy has no metatable", getmetatable(pt), nil)
t.eq("readable with the type's accessors", POINT.get_x(pt), 5)
t.eq("all 8 bytes", POINT.get_y(pt), 7)

-- Foundation's own callback types.
t.eq("FARPROC", call(FARPROC(function() return -5 end), nil, 0, 0, 0), -5)
local apc
QueueUserAPC(PAPCFUNC(function(v) apc = v end), GetCurrentThread(), 42)
SleepEx(0, 1)
t.eq("PAPCFUNC receives its parameter", apc, 42)

-- Errors: reported through the handler, the callback returns 0.
local n = #errors
t.eq("a failing callback returns 0", call(WNDPROC(function() error("inside") end), nil, 0, 0, 0), 0)
t.check("the error reached handleerror", errors[n + 1] and errors[n + 1]:find("inside") ~= nil, errors[n + 1])
t.eq("a callback of nil returns 0", call(WNDPROC(nil), nil, 0, 0, 0), 0)
t.check("calling nil is reported", errors[n + 2] and errors[n + 2]:find("attempt to call a nil value") ~= nil, errors[n + 2])
t.eq("a callback of a number", call(WNDPROC(5), nil, 0, 0, 0), 0)
t.eq("a constructor without argument", call(WNDPROC(), nil, 0, 0, 0), 0)
t.eq("a table with __call", call(WNDPROC(setmetatable({}, {__call = function() return 9 end})), nil, 0, 0, 0), 9)
call(WNDPROC(function() coroutine.yield() end), nil, 0, 0, 0)
t.check("yield on the main thread", errors[#errors]:find("attempt to yield from outside a coroutine") ~= nil, errors[#errors])

-- A failing callback answers the zero of its result kind, whatever the
-- handler leaves as the error object; each failure is reported once.
t.each("a failing callback returns zero:", {
  {"bool", WNDENUMPROC, 0xFFFFFFFF}, {"boolean8", PSAM_PASSWORD_FILTER_ROUTINE, 0xFF},
  {"i32", PFNCOLHEAPFREE, 0xFFFFFFFF}, {"i64", WNDPROC, -1}, {"u16", SQL_ASYNC_NOTIFICATION_CALLBACK, 0xFFFF},
  {"u8", URegexFindProgressCallback, 0xFF}, {"cbool", JsMemoryAllocationCallback, 0xFF},
  {"ptr", UMemReallocFn, -1},
}, function(name, c)
  local before = #errors
  t.eq(name, call(c[2](function() error("failed " .. name) end), nil, 0, 0, 0) & c[3], 0)
  t.eq(name .. " reported once", #errors - before, 1)
end)

-- The RPC area's access checks refuse when they fail, and answer what the
-- function returns otherwise.
t.each("access check", {
  {"RPC_IF_CALLBACK_FN that fails", RPC_IF_CALLBACK_FN, function() error("no") end, RPC_S_ACCESS_DENIED},
  {"RPC_IF_CALLBACK_FN that grants", RPC_IF_CALLBACK_FN, function() return RPC_S_OK end, RPC_S_OK},
  {"RPC_IF_CALLBACK_FN that answers 7", RPC_IF_CALLBACK_FN, function() return 7 end, 7},
  {"I_RpcProxyIsValidMachineFn that fails", I_RpcProxyIsValidMachineFn, function() error("no") end,
   RPC_S_ACCESS_DENIED},
  {"I_RpcProxyIsValidMachineFn that grants", I_RpcProxyIsValidMachineFn, function() return 0 end, RPC_S_OK},
}, function(name, c)
  t.eq(name, call(c[2](c[3]), nil, 0, 0, 0) & 0xFFFFFFFF, c[4])
end)
t.eq("RPC_S_ACCESS_DENIED", RPC_S_ACCESS_DENIED, 5)
-- Other callback types of the same signature keep the zero.
t.eq("another callback of that signature that fails",
  call(PIBIO_SENSOR_QUERY_STATUS_FN(function() error("no") end), nil, 0, 0, 0) & 0xFFFFFFFF, 0)

-- Called on another thread, a callback answers as a failed one without
-- running Lua: 0 for a window procedure, a refusal for an access check.
local ran = false
local function on_thread(cb)
  local thread = CreateThread(nil, 0, cb, nil, 0, nil)
  WaitForSingleObject(thread, 5000)
  local code = DWORD(1)
  GetExitCodeThread(thread, code)
  CloseHandle(thread)
  return code[0]
end
t.eq("another thread: a window procedure", on_thread(WNDPROC(function() ran = true return 9 end)), 0)
t.eq("another thread: an access check", on_thread(RPC_IF_CALLBACK_FN(function() ran = true return 0 end)),
  RPC_S_ACCESS_DENIED)
t.eq("another thread runs no Lua", ran, false)

-- A failing enumeration callback stops the enumeration at once, and the
-- error reaches the handler once.
local function count_windows(f)
  local before, calls = #errors, 0
  EnumWindows(WNDENUMPROC(function() calls = calls + 1 return f() end), 0)
  return calls, #errors - before
end
-- Two windows of its own, so the count does not rest on other processes'.
local own = {}
for i = 1, 2 do
  own[i] = CreateWindowExA(0, "STATIC", "vandrel enumeration " .. i, 0, 0, 0, 10, 10, nil, nil, hInstance, nil)
end
local all = count_windows(function() return true end)
t.check("several top-level windows", all > 1, all)
local calls, reported = count_windows(function() error("enumeration failed") end)
t.eq("EnumWindows with a failing callback visits one window", calls, 1)
t.eq("and reports the error once", reported, 1)
for _, hwnd in ipairs(own) do DestroyWindow(hwnd) end

-- Callbacks made inside a coroutine: on the coroutine while it is the
-- running one (it makes the native call), on the main state otherwise.
local main = coroutine.running()
local function made_in_coroutine(after)
  local cb
  local co = coroutine.create(function()
    cb = WNDPROC(function(_, msg)
      local running = coroutine.running()
      return running == main and 1 or msg
    end)
    if after == "yield" then coroutine.yield() end
    if after == "error" then error("ended") end
  end)
  coroutine.resume(co)
  return cb, co
end
local cb, co = made_in_coroutine("yield")
t.eq("coroutine suspended: runs on the main state", call(cb, nil, 5, 0, 0), 1)
t.eq("and the coroutine stays suspended", coroutine.status(co), "suspended")
cb, co = made_in_coroutine("return")
t.eq("coroutine dead: runs on the main state", call(cb, nil, 5, 0, 0), 1)
cb = made_in_coroutine("error")
t.eq("coroutine dead by an error: runs on the main state", call(cb, nil, 5, 0, 0), 1)
cb, co = made_in_coroutine("return")
local weak = setmetatable({co}, {__mode = "v"})
co = nil
collectgarbage()
collectgarbage()
t.check("a coroutine that made a callback survives a full collection", weak[1] ~= nil)
t.eq("coroutine ended: runs on the main state", call(cb, nil, 6, 0, 0), 1)
local on_main = WNDPROC(function() return coroutine.running() == main and 1 or 2 end)
co = coroutine.create(function() return call(on_main, nil, 0, 0, 0) end)
t.eq("made on the main state, called from a coroutine: runs on the main state",
  ({coroutine.resume(co)})[2], 1)
-- From a callback already running on the coroutine, a native call it makes
-- runs the coroutine's callbacks there too.
co = coroutine.create(function()
  local me = coroutine.running()
  local inner = WNDPROC(function() return coroutine.running() == me and 4 or 5 end)
  local outer = WNDPROC(function() return call(inner, nil, 0, 0, 0) end)
  return call(outer, nil, 0, 0, 0)
end)
t.eq("called from its callback: runs on that coroutine", ({coroutine.resume(co)})[2], 4)

-- Normal: the coroutine that made the callback has resumed another, which
-- makes the native call. The callback runs on the main state, where the
-- normal coroutine cannot be closed; both coroutines go on afterwards.
local log = {}
local reported = #errors
local outer_co
outer_co = coroutine.create(function()
  local here = WNDPROC(function()
    log.main = ({coroutine.running()})[2]
    coroutine.close(outer_co)
    log.closed = true
    return 9
  end)
  local inner_co = coroutine.create(function()
    log.result = call(here, nil, 0, 0, 0)
    coroutine.yield()
    log.inner = "finished"
  end)
  coroutine.resume(inner_co)
  coroutine.yield(inner_co)
  log.outer = "finished"
end)
local _, inner_co = coroutine.resume(outer_co)
t.eq("coroutine normal: runs on the main state", log.main, true)
t.check("closing the normal coroutine raises", errors[#errors]:find(":%d+: cannot close a normal coroutine$"),
  errors[#errors])
t.eq("reported once", #errors, reported + 1)
t.eq("and the callback answers 0", log.result, 0)
t.eq("nothing after the error ran", log.closed, nil)
t.check("the inner coroutine resumes", coroutine.resume(inner_co))
t.check("the outer coroutine resumes", coroutine.resume(outer_co))
t.eq("both finish", (log.inner or "") .. " " .. (log.outer or ""), "finished finished")
t.eq("and are dead", coroutine.status(inner_co) .. " " .. coroutine.status(outer_co), "dead dead")

local function register_class(name, proc)
  local wc = WNDCLASSA()
  wc.lpfnWndProc = proc
  wc.hInstance = hInstance
  wc.lpszClassName = name
  RegisterClassA(wc)
end

-- One native call, two callbacks: the second finds the native call as the
-- first found it, whatever the first did in between. In the first, either a
-- coroutine is resumed and makes a native call of its own before yielding,
-- or (inside the coroutine's native call) the main state makes one. Window
-- procedures take the path with a result, asynchronous procedure calls
-- (both queued ones run within one SleepEx) the path without.
local worker, events, resume_worker
local function who()
  local running = coroutine.running()
  return running == main and "main" or running == worker and "worker" or tostring(running)
end
local function note(what) events[#events + 1] = what .. " on " .. who() end
worker = coroutine.create(function()
  local proc = WNDPROC(function(hwnd, msg, wp, lp)
    if msg == WM_DESTROY then note("worker's procedure") end
    return DefWindowProcA(hwnd, msg, wp, lp)
  end)
  local apc = PAPCFUNC(function() note("worker's apc") end)
  local job = coroutine.yield(proc, apc)
  while true do job = coroutine.yield(job()) end
end)
local _, worker_proc, worker_apc = coroutine.resume(worker)
local function tick() note("tick") return GetTickCount() end
local main_proc = WNDPROC(function(hwnd, msg, wp, lp)
  local r = DefWindowProcA(hwnd, msg, wp, lp)
  if msg == WM_DESTROY then
    note("main's procedure")
    if resume_worker then coroutine.resume(worker, tick) end
  end
  return r
end)
local main_apc = PAPCFUNC(function()
  GetTickCount()
  note("main's apc")
  if resume_worker then coroutine.resume(worker, tick) end
end)
register_class("vandrel restore parent", main_proc)
register_class("vandrel restore child", worker_proc)
-- WM_DESTROY reaches the parent first, then its child.
local function destroy_family()
  local parent = CreateWindowExA(0, "vandrel restore parent", "", 0, 0, 0, 10, 10, nil, nil, hInstance, nil)
  CreateWindowExA(0, "vandrel restore child", "", WS_CHILD, 0, 0, 5, 5, parent, nil, hInstance, nil)
  return DestroyWindow(parent)
end
local function both_apcs()
  QueueUserAPC(main_apc, GetCurrentThread(), 0)
  QueueUserAPC(worker_apc, GetCurrentThread(), 0)
  return SleepEx(0, 1)
end
t.each("in one native call", {
  {"of the main state, a window procedure after one that resumed the worker", destroy_family, true,
   "main's procedure on main,tick on worker,worker's procedure on main"},
  {"of the worker, its window procedure after main's", destroy_family, false,
   "main's procedure on main,worker's procedure on worker"},
  {"of the main state, an apc after one that resumed the worker", both_apcs, true,
   "main's apc on main,tick on worker,worker's apc on main"},
  {"of the worker, its apc after main's", both_apcs, false, "main's apc on main,worker's apc on worker"},
}, function(name, c)
  events, resume_worker = {}, c[3]
  if resume_worker then
    c[2]()
  else
    coroutine.resume(worker, c[2])
  end
  t.eq(name, table.concat(events, ","), c[4])
  t.eq(name .. ": the worker is suspended", coroutine.status(worker), "suspended")
  local ok, on = coroutine.resume(worker, who)
  t.eq(name .. ": and resumes", tostring(ok) .. " " .. tostring(on), "true worker")
end)

-- The stack below a callback is left as it was: the wrapper's arguments
-- stay anchored, nested callbacks included.
local class = "vandrel callback test"
local inner_seen, outer_after = nil, nil
local inner = WNDPROC(function(hwnd, msg, wp, lp)
  if msg == WM_USER + 2 then inner_seen = wp return 22 end
  return DefWindowProcA(hwnd, msg, wp, lp)
end)
local function window(name, proc)
  register_class(name, proc)
  return CreateWindowExA(0, name, name, 0, 0, 0, 10, 10, nil, nil, hInstance, nil)
end
local inner_window = window(class .. " inner", inner)
local outer = WNDPROC(function(hwnd, msg, wp, lp)
  if msg == WM_USER + 1 then
    local r = SendMessageA(inner_window, WM_USER + 2, wp + 1, 0)
    outer_after = wp
    return r + 1
  end
  return DefWindowProcA(hwnd, msg, wp, lp)
end)
local outer_window = window(class .. " outer", outer)
t.eq("nested callbacks", SendMessageA(outer_window, WM_USER + 1, 40, 0), 23)
t.eq("the inner callback got its arguments", inner_seen, 41)
t.eq("the outer one kept its own", outer_after, 40)

-- Enumeration with a BOOL result: 0 continues, false stops.
local children = {}
for i = 1, 3 do
  children[i] = CreateWindowExA(0, "STATIC", "child", WS_CHILD, 0, 0, 5, 5, outer_window, nil, hInstance, nil)
end
local visits = 0
EnumChildWindows(outer_window, WNDENUMPROC(function() visits = visits + 1 return 0 end), 0)
t.eq("returning 0 goes on", visits, 3)
visits = 0
EnumChildWindows(outer_window, WNDENUMPROC(function() visits = visits + 1 return false end), 0)
t.eq("returning false stops", visits, 1)

-- A callback made and called inside a coroutine runs on that coroutine.
local co = coroutine.create(function()
  local me = coroutine.running()
  local same = 0
  EnumChildWindows(outer_window, WNDENUMPROC(function()
    if coroutine.running() == me then same = same + 1 end
    return true
  end), 0)
  coroutine.yield(same)
end)
local _, same = coroutine.resume(co)
t.eq("callbacks on a coroutine", same, 3)

-- A timer callback from the message loop.
local ticks = 0
local timer = SetTimer(nil, 0, 10, TIMERPROC(function(hwnd, msg, id, time)
  ticks = ticks + 1
  got = msg
end))
local msg = MSG()
local deadline = GetTickCount() + 5000
while ticks < 2 and GetTickCount() < deadline do
  if PeekMessageA(msg, nil, 0, 0, PM_REMOVE) then DispatchMessageA(msg) else Sleep(1) end
end
KillTimer(nil, timer)
t.eq("timer callbacks ran", ticks >= 2, true)
t.eq("with the timer message", got, WM_TIMER)

-- A plain Lua function where a callback is expected passes NULL: this timer
-- has no procedure and posts WM_TIMER messages instead.
local called = false
local plain = SetTimer(nil, 0, 10, function() called = true end)
local posted
deadline = GetTickCount() + 5000
while not posted and GetTickCount() < deadline do
  if PeekMessageA(msg, nil, WM_TIMER, WM_TIMER, PM_REMOVE) then posted = msg.lParam else Sleep(1) end
end
KillTimer(nil, plain)
t.eq("a plain function passes NULL", posted, 0)
t.eq("and is never called", called, false)

DestroyWindow(outer_window)
DestroyWindow(inner_window)
t.done()
