-- A window end to end: class, window procedure, messages sent and posted,
-- painting, and a message loop that ends with WM_QUIT.
local t = require("testing")

local seen = {}
local created_style
local painted = false
local function pointer_at(address)
  -- An address that arrived as an integer, made a usable object.
  local box = INT64(1)
  box[0] = address
  return HANDLE.__index(box, 0)
end

local proc = WNDPROC(function(hwnd, msg, wparam, lparam)
  seen[#seen + 1] = msg
  if msg == WM_CREATE then
    created_style = CREATESTRUCTA.get_style(pointer_at(lparam))
    return 0
  elseif msg == WM_USER then
    return wparam * 2
  elseif msg == WM_PAINT then
    local ps = PAINTSTRUCT()
    local dc = BeginPaint(hwnd, ps)
    FillRect(dc, ps.rcPaint, GetStockObject(WHITE_BRUSH))
    TextOutA(dc, 4, 4, "hello", 5)
    EndPaint(hwnd, ps)
    painted = true
    return 0
  elseif msg == WM_DESTROY then
    PostQuitMessage(7)
    return 0
  end
  return DefWindowProc(hwnd, msg, wparam, lparam)
end)

local wc = WNDCLASS[1]
t.eq("WNDCLASS is WNDCLASSA", rawequal(WNDCLASS, WNDCLASSA), true)
wc.lpfnWndProc = proc
wc.hInstance = hInstance
wc.hCursor = LoadCursorA(nil, IDC_ARROW)
wc.lpszClassName = "vandrel window test"
t.check("RegisterClass", RegisterClass(wc) ~= 0)
local hwnd = CreateWindowEx(0, "vandrel window test", "window test", WS_OVERLAPPEDWINDOW | WS_POPUP,
  CW_USEDEFAULT, CW_USEDEFAULT, 300, 200, nil, nil, hInstance, nil)
t.check("CreateWindowEx", not tostring(hwnd):find("^userdata: 0+$"))
t.eq("WM_CREATE reached the procedure", created_style ~= nil, true)
t.eq("CREATESTRUCTA.style reads negative with WS_POPUP", created_style < 0, true)
t.eq("the style bits", created_style & 0xFFFFFFFF, WS_OVERLAPPEDWINDOW | WS_POPUP)
ShowWindow(hwnd, SW_SHOW)
UpdateWindow(hwnd)
t.eq("WM_PAINT painted the window", painted, true)
t.eq("SendMessage returns the procedure's result", SendMessage(hwnd, WM_USER, 21, 0), 42)

local rc = RECT()
GetClientRect(hwnd, rc)
t.eq("the system fills a RECT", rc.right > 0 and rc.bottom > 0, true)

-- The message loop.
PostMessage(hwnd, WM_USER + 1, -1, 5)
PostMessage(hwnd, WM_CLOSE, 0, 0)
local msg = MSG()
local posted_wparam
while GetMessage(msg, nil, 0, 0) do
  if msg.message == WM_USER + 1 then posted_wparam = msg.wParam end
  TranslateMessage(msg)
  DispatchMessage(msg)
end
t.eq("MSG.wParam with all bits set reads -1", posted_wparam, -1)
t.eq("the loop ends with WM_QUIT and its code", msg.message .. " " .. msg.wParam, WM_QUIT .. " 7")
t.eq("the window is gone", IsWindow(hwnd), false)
local order = " " .. table.concat(seen, " ") .. " "
t.check("WM_DESTROY and WM_NCDESTROY came last",
  order:find(" " .. WM_DESTROY .. " " .. WM_NCDESTROY .. " $") ~= nil, order)
t.done()
