-- The manifest's UTF-8 code page: ANSI functions take and give UTF-8.
local t = require("testing")

t.eq("the ANSI code page", GetACP(), 65001)
local text = "héllo wörld ✓"
local hwnd = CreateWindowExA(0, "STATIC", text, 0, 0, 0, 10, 10, nil, nil, hInstance, nil)
local wide = UINT16(64)
GetWindowTextW(hwnd, wide, 64)
t.eq("UTF-8 given to an ANSI function", getmetatable(L("")).__tostring(wide), text)
SetWindowTextW(hwnd, L("ñandú"))
local narrow = CHAR(64)
GetWindowTextA(hwnd, narrow, 64)
t.eq("UTF-8 from an ANSI function", memtostr(narrow), "ñandú")
DestroyWindow(hwnd)

-- EnumWindows reaches the top-level windows, this one among them.
local mine = CreateWindowExA(0, "STATIC", "vandrel enum test", 0, 0, 0, 10, 10, nil, nil, hInstance, nil)
local found = false
EnumWindows(WNDENUMPROC(function(h)
  local title = CHAR(64)
  GetWindowTextA(h, title, 64)
  if memtostr(title) == "vandrel enum test" then found = true end
  return true
end), 0)
t.eq("EnumWindows visits the window", found, true)
DestroyWindow(mine)
t.done()
