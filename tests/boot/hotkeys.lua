-- vand.hotkey.register: names, ids, the hidden window and its dispatch.
local t = require("testing")

local errors = {}
handleerror = function(e) errors[#errors + 1] = tostring(e) end

-- What reaches RegisterHotKey, seen through a stand-in.
local real = RegisterHotKey
local calls = {}
RegisterHotKey = function(hwnd, id, mods, key)
  calls[#calls + 1] = {hwnd = hwnd, id = id, mods = mods, key = key}
  return real(hwnd, id, mods, key)
end

local fired = {}
local f5 = function() fired[#fired + 1] = "f5" end
local rec = vand.hotkey.register("control alt f5", f5)
t.eq("first id", rec and rec.id, 1)
t.eq("the record keeps the function", rec and rec.handle, f5)
t.eq("modifiers", calls[1].mods, MOD_CONTROL | MOD_ALT)
t.eq("key", calls[1].key, VK_F5)
local hwnd = FindWindowA("vandrel hotkey window", "vandrel hotkey window 1")
t.check("the hidden window exists", not tostring(hwnd):find("^userdata: 0+$"))
t.eq("the hotkey belongs to it", tostring(calls[1].hwnd), tostring(hwnd))
t.eq("it is not shown", IsWindowVisible(hwnd), false)

local rec2 = vand.hotkey.register("Control ALT   f6", function() fired[#fired + 1] = "f6" end)
t.eq("names ignore case and extra blanks", calls[2].mods .. " " .. calls[2].key, (MOD_CONTROL | MOD_ALT) .. " " .. VK_F6)
t.eq("the next id", rec2 and rec2.id, 2)
local rec3 = vand.hotkey.register({MOD_SHIFT, VK_F9}, function() error("from a hotkey") end)
t.eq("the table form", calls[3].mods .. " " .. calls[3].key, MOD_SHIFT .. " " .. VK_F9)

t.raises("an unknown modifier", function() vand.hotkey.register("ctrl f5", f5) end,
  "_boot.lua:70: invalid mod: CTRL")
t.raises("an unknown key", function() vand.hotkey.register("control nokey", f5) end,
  "_boot.lua:76: invalid key: NOKEY")
t.raises("no name at all", function() vand.hotkey.register("   ", f5) end,
  "_boot.lua:75: attempt to concatenate", false)
t.eq("failed names use no id", #calls, 3)

-- 'f' finds the structure type VK_F, which passes 0 as the key.
vand.hotkey.register("f", f5)
t.eq("the VK_F type as a key", calls[4].key, VK_F)
t.eq("Windows receives 0", MulDiv(calls[4].key, 1, 1), 0)

-- A combination Windows refuses gives nil and still uses up its id.
local again = vand.hotkey.register({MOD_SHIFT, VK_F9}, f5)
t.eq("a refused hotkey", again, nil)
local later = vand.hotkey.register("shift f10", f5)
t.eq("ids go on", later and later.id, 6)

-- WM_HOTKEY on the hidden window calls the record's function.
local msg = MSG()
local function pump(ms)
  local deadline = GetTickCount() + ms
  while GetTickCount() < deadline do
    while PeekMessageA(msg, nil, 0, 0, PM_REMOVE) do DispatchMessageA(msg) end
    Sleep(5)
  end
end
PostMessageA(hwnd, WM_HOTKEY, rec2.id, 0)
PostMessageA(hwnd, WM_HOTKEY, rec3.id, 0)
PostMessageA(hwnd, WM_HOTKEY, rec.id, 0)
pump(300)
t.eq("hotkey functions ran in order", table.concat(fired, " "), "f6 f5")
t.check("an error in one is reported", errors[1] and errors[1]:find("from a hotkey") ~= nil, errors[1])

t.eq("unregister", rec.unregister(), true)
t.eq("unregister again", rec.unregister(), false)
t.done()
