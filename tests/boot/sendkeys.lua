-- vand.input.sendkeys: the inputs it builds, and keys reaching a window.
local t = require("testing")

local real = SendInput
local sent
SendInput = function(n, inputs, size) sent = {n = n, inputs = inputs, size = size} return n end
local function events()
  local out = {}
  for i = 0, sent.n - 1 do
    local input = sent.inputs[i]
    local up = input.ki.dwFlags == KEYEVENTF_KEYUP
    out[#out + 1] = (up and "-" or "+") .. input.ki.wVk
    t.check("event " .. i .. " is a keyboard input", input.type == INPUT_KEYBOARD)
  end
  return table.concat(out, " ")
end

vand.input.sendkeys("control shift escape")
t.eq("presses in order, releases in reverse",
  events(), "+" .. VK_CONTROL .. " +" .. VK_SHIFT .. " +" .. VK_ESCAPE ..
  " -" .. VK_ESCAPE .. " -" .. VK_SHIFT .. " -" .. VK_CONTROL)
t.eq("the size of one INPUT", sent.size, 40)
vand.input.sendkeys("a a")
t.eq("a key twice", events(), "+65 +65 -65 -65")
vand.input.sendkeys("nokey")
t.eq("an unknown name sends key 0", events(), "+0 -0")
vand.input.sendkeys(nil)
t.eq("nil sends nothing", sent.n, 0)
vand.input.sendkeys({"a"})
t.eq("a table sends nothing", sent.n, 0)
SendInput = real

-- Real keys into a focused window.
local keys = {}
local proc = WNDPROC(function(hwnd, msg, wparam, lparam)
  if msg == WM_KEYDOWN then keys[#keys + 1] = "+" .. wparam
  elseif msg == WM_KEYUP then keys[#keys + 1] = "-" .. wparam end
  return DefWindowProcA(hwnd, msg, wparam, lparam)
end)
local wc = WNDCLASSA()
wc.lpfnWndProc = proc
wc.hInstance = hInstance
wc.lpszClassName = "vandrel keys test"
RegisterClassA(wc)
local hwnd = CreateWindowExA(0, "vandrel keys test", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
  10, 10, 200, 100, nil, nil, hInstance, nil)
SetForegroundWindow(hwnd)
SetFocus(hwnd)
local msg = MSG()
local function pump(ms)
  local deadline = GetTickCount() + ms
  while GetTickCount() < deadline do
    while PeekMessageA(msg, nil, 0, 0, PM_REMOVE) do
      TranslateMessage(msg)
      DispatchMessageA(msg)
    end
    Sleep(5)
  end
end
pump(300)
vand.input.sendkeys("shift b")
pump(500)
t.eq("the window received the keys", table.concat(keys, " "),
  "+" .. VK_SHIFT .. " +66 -66 -" .. VK_SHIFT)
DestroyWindow(hwnd)
t.done()
