local con
function printf(s, ...)
  if not con then
    AllocConsole()
    SetConsoleCP(65001)
    SetConsoleOutputCP(65001)
    con = GetStdHandle(STD_OUTPUT_HANDLE)
  end

  local s2 = string.format(s, ...)
  WriteConsole(con, s2, #s2, nil, nil)
end

function print(...)
  local t = table.pack(...)
  for i = 1, t.n do t[i] = tostring(t[i]) end
  printf("%s", table.concat(t, "\t") .. "\r\n")
end

function RGB(r, g, b)
  return r | (g << 8) | (b << 16)
end

-- vand: the host's own services, in tables that scripts reach as
-- vand.hotkey and vand.input.
vand = {}
vand.hotkey = {}

local hotkeys = {}

local function setupHotkeyHandler()
  local callback = WNDPROC(
    function(hwnd, umsg, wparam, lparam)
      if umsg == WM_HOTKEY then
        hotkeys[wparam].handle()
      end
      return DefWindowProc(hwnd, umsg, wparam, lparam)
    end)

  -- A hidden window whose procedure receives WM_HOTKEY.
  local wndclass = WNDCLASS[1]
  wndclass.lpfnWndProc = callback
  wndclass.hInstance = hInstance
  wndclass.lpszClassName = "vandrel hotkey window"
  RegisterClass(wndclass)

  local hwnd = CreateWindowEx(
    0, "vandrel hotkey window", "vandrel hotkey window 1",
    WS_OVERLAPPEDWINDOW,
    0, 0, 0, 0,
    nil, nil, hInstance, nil)


  return hwnd
end

local hotkeywnd = nil
local lastid = 1
vand.hotkey.register = function(keys, fn)
  if not hotkeywnd then
    hotkeywnd = setupHotkeyHandler()
  end

  local mods, key = 0, nil
  if type(keys) == "string" then
    local last = nil
    for str in string.gmatch(keys, "[^ ]+") do
      if last then
        local mod = _G["MOD_" .. last]
        if mod == nil then error("invalid mod: " .. last) end
        mods = mods | mod
      end
      last = str:upper()
    end
    key = _G["VK_" .. last]
    if key == nil then error("invalid key: " .. last) end
  elseif type(keys) == "table" then
    mods, key = keys[1], keys[2]
  end

  local id = lastid
  lastid = lastid + 1

  local worked = RegisterHotKey(hotkeywnd, id, mods, key)
  if not worked then return nil end

  local hotkey = {
    handle = fn,
    unregister = function()
      return UnregisterHotKey(hotkeywnd, id)
    end,
    id = id,
  }

  hotkeys[id] = hotkey

  return hotkey
end


-- vand.input.sendkeys: synthetic key presses and releases.
vand.input = {}

vand.input.sendkeys = function(keys)
  -- Presses in order, then the releases in reverse order.
  local array = {}
  if type(keys) == "string" then
    for k in string.gmatch(keys, "[^ ]+") do
      local idx = #array // 2 + 1
      local key = _G["VK_" .. k:upper()]
      table.insert(array, idx, {key = key, up = true})
      table.insert(array, idx, {key = key})
    end
  end

  local inputs = INPUT[#array]

  for i = 1, #array do
    local input = inputs[i - 1]
    input.type = INPUT_KEYBOARD
    input.ki.wVk = array[i].key
    if array[i].up then
      input.ki.dwFlags = KEYEVENTF_KEYUP
    end
  end

  SendInput(#array, inputs, #INPUT)

end
