-- Callback thunks: their bytes, their sizes and the limit of the page.
-- This script uses up the thunk page, so it runs on its own.
local t = require("testing")

local function bytes(cb, n)
  local out = {}
  local s = memtostr(cb, n)
  for i = 1, #s do out[i] = string.format("%02X", s:byte(i)) end
  return table.concat(out, " ")
end
local function le(v, n)
  local out = {}
  for i = 1, n do out[i] = string.format("%02X", (v >> (8 * (i - 1))) & 0xFF) end
  return table.concat(out, " ")
end
local function address(v)  -- what a pointer-typed element holds
  local h = HANDLE(1)
  h[0] = v
  return tonumber(tostring(h[0]):match("%x+$"), 16)
end
local function ref_of(f)
  for k, v in pairs(debug.getregistry()) do
    if rawequal(v, f) then return k end
  end
end
local state = tonumber(tostring(coroutine.running()):match("%x+$"), 16)

-- The five steps: the state, stored in callbackState; the reference,
-- stored in callbackRef; the trampoline; a jump to it. Values up to
-- 0x7FFFFFFF take the short forms.
local function load(v)
  if v <= 0x7FFFFFFF then return "48 C7 C0 " .. le(v, 4) end
  return "48 B8 " .. le(v, 8)
end
local function split(code)
  -- The thunk as its steps, read from the front.
  local steps, pos = {}, 1
  local function take(n) local s = code:sub(pos, pos + 3 * n - 2) pos = pos + 3 * n return s end
  for step = 1, 5 do
    local head = code:sub(pos, pos + 7)
    local n
    if step % 2 == 1 then n = head:sub(1, 5) == "48 B8" and 10 or 7
    else n = head:sub(1, 5) == "48 A3" and 10 or 8 end
    steps[step] = take(n)
  end
  steps[6] = take(2)
  return steps, (pos - 1) // 3
end
local nilcb = FARPROC(nil)
local steps, size = split(bytes(nilcb, 52))
t.eq("step 1 loads the main state", steps[1], load(state))
-- callbackState and callbackRef lie in the program's image, above 2 GiB.
t.check("step 2 stores it", steps[2]:find("^48 A3 ") ~= nil, steps[2])
t.eq("step 3 of a nil callback: LUA_REFNIL in the long form", steps[3], "48 B8 FF FF FF FF FF FF FF FF")
t.check("step 4 stores the reference elsewhere", steps[4]:find("^48 A3 ") ~= nil and steps[4] ~= steps[2])
t.check("step 5 loads the trampoline", steps[5]:find("^48 B8 ") ~= nil, steps[5])
t.eq("step 6 jumps to it", steps[6], "FF E0")

-- A function's small reference takes the short form; thunks lie back to
-- back.
local f = function() return 1 end
local fa = function() return 1 end
local a = FARPROC(fa)
local b = FARPROC(f)
local asteps, asize = split(bytes(a, 52))
t.eq("a small reference", asteps[3], load(ref_of(fa)))
t.eq("the same variables", asteps[2] .. asteps[4], steps[2] .. steps[4])
t.eq("the same trampoline for the same type", asteps[5], steps[5])
t.eq("the nil callback's thunk is followed by the next", address(a) - address(nilcb), size)
t.eq("thunks follow each other without gaps", address(b) - address(a), asize)
t.eq("both objects call the function", CallWindowProcA(a, nil, 0, 0, 0) + CallWindowProcA(b, nil, 0, 0, 0), 2)
local w = WNDPROC(f)
t.check("another signature, another trampoline", split(bytes(w, 52))[5] ~= steps[5])

-- The page: thunks are refused once more than 4044 of its 4096 bytes are in use.
local made, err = 0, nil
local last = w
while true do
  local ok, cb = pcall(function() return FARPROC(f) end)
  if not ok then err = cb break end
  made = made + 1
  last = cb
end
t.check("the limit error", err:find("thunks.lua:%d+: more than 78 callbacks allocated; file a feature " ..
  "request to help me understand why you'd even need this many$") ~= nil, err)
-- The page began with the first thunk of the process: the nil callback's.
local used = address(last) + asize - address(nilcb)
t.check("the last thunk ends inside the page", used <= 4096, used)
t.check("the next would start beyond 4044 bytes", used > 4044, used)
local refs = 0
for k, v in pairs(debug.getregistry()) do if rawequal(v, f) then refs = refs + 1 end end
t.eq("a refused callback still keeps its value referenced", refs, made + 3)
t.raises("and every later attempt fails the same way", function() return FARPROC(f) end,
  "more than 78 callbacks allocated", false)
t.eq("existing callbacks still work", CallWindowProcA(last, nil, 0, 0, 0), 1)
t.done()
