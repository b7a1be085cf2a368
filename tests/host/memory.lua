-- What start-up made lives in memory of its own; a script that grows,
-- replaces or drops it works on as with any other memory.
local t = require("testing")

-- The helpers of start-up have ended: the script's thread is the process's
-- only one.
local snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)
local entry = THREADENTRY32()
entry.dwSize = #THREADENTRY32
local threads, more = 0, Thread32First(snapshot, entry)
while more and more ~= 0 do
  if entry.th32OwnerProcessID == GetCurrentProcessId() then threads = threads + 1 end
  more = Thread32Next(snapshot, entry)
end
CloseHandle(snapshot)
t.eq("one thread", threads, 1)

-- Copies of every short length, and some longer ones, keep every byte.
local wrong = {}
for n = 0, 200 do
  local bytes = {}
  for i = 1, n do bytes[i] = (i * 7 + n) % 256 end
  local text = string.char(table.unpack(bytes))
  local copied = memtostr(text, n)  -- from the string's bytes
  local joined = table.concat({"", text, ""})
  for _, s in ipairs({text, copied, joined}) do
    if #s ~= n then wrong[#wrong + 1] = n .. ": length " .. #s end
    for i = 1, #s do
      if s:byte(i) ~= bytes[i] then
        wrong[#wrong + 1] = n .. ": byte " .. i
        break
      end
    end
  end
end
t.eq("copies of 0 to 200 bytes", table.concat(wrong, ", "), "")

-- Tables made at start-up that grow: their parts move to the C heap.
local searchers = package.searchers
local before = #searchers
for i = 1, 1000 do searchers[#searchers + 1] = function() end end
t.eq("a start-up array grows", #searchers, before + 1000)
for i = #searchers, before + 1, -1 do searchers[i] = nil end
t.eq("and shrinks", #searchers, before)

local meta = getmetatable(RECT())
for i = 1, 2000 do rawset(meta, "extra" .. i, i) end
t.eq("a type's metatable takes new keys", rawget(meta, "extra1999"), 1999)
t.eq("and keeps its own", RECT().right, 0)
for i = 1, 2000 do rawset(meta, "extra" .. i, nil) end

-- Blocks that Lua resizes in place: the main thread's stack, and Lua's
-- string table once the strings outgrow it.
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
t.eq("the stack grows", depth(50000), 50000)
local strings = {}
for i = 1, 300000 do strings[i] = "vandrel test string " .. i end
t.eq("the string table grows", strings[299999], "vandrel test string 299999")
t.eq("and keeps what start-up interned", rawget(_G, "WM" .. "_USER"), 1024)
strings = nil

-- The globals table grows past the room it was made with.
for i = 1, 200000 do _G["vandrel_test_global_" .. i] = i end
t.eq("new globals", vandrel_test_global_200000, 200000)
t.eq("old globals survive the growth", WM_USER, 1024)
t.eq("and the wrappers", MulDiv(6, 7, 3), 14)

-- Bindings dropped and collected: their memory stays put, and what
-- remains is intact.
for i = 1, 200000 do _G["vandrel_test_global_" .. i] = nil end
WS_OVERLAPPED, CreateWindowExW, WNDCLASSEXW = nil, nil, nil
collectgarbage()
collectgarbage()
t.eq("a dropped constant is gone", WS_OVERLAPPED, nil)
t.eq("another constant", WS_VISIBLE, 268435456)
t.eq("another type", #WNDCLASSEXA, 80)
local rect = RECT()
rect.left, rect.bottom = -5, 7
t.eq("values made now", rect.left + rect.bottom, 2)
t.eq("strings interned at start-up", ("get_" .. "cbSize") == "get_cbSize", true)
t.check("the collector still runs", collectgarbage("count") > 0)
t.done()

