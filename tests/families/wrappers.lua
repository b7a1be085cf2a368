-- API wrappers: resolution, argument conversion by kind, results by kind.
local t = require("testing")

-- Resolution failures carry no position and are raised on every call.
t.each("missing library", {
  {"RtlGetSystemGlobalData", RtlGetSystemGlobalData,
   "function 'RtlGetSystemGlobalData' unavailable; dll 'ntdllk' not found"},
  {"GetCurrentProcessToken", GetCurrentProcessToken,
   "function 'GetCurrentProcessToken' unavailable; dll 'forceinline' not found"},
  {"GetCurrentThreadEffectiveToken", GetCurrentThreadEffectiveToken,
   "function 'GetCurrentThreadEffectiveToken' unavailable; dll 'forceinline' not found"},
}, function(name, c)
  for attempt = 1, 2 do
    t.raises(name .. " attempt " .. attempt, c[2], c[3])
  end
end)
-- Exports are looked up by name only; FileIconInit exists only as an ordinal.
t.raises("export not found by name", function() return FileIconInit(1) end,
  "function 'FileIconInit' unavailable; not found within dll 'shell32'")
local ok, err = pcall(FileIconInit, 1)
t.eq("the error object is the text alone", type(err), "string")

-- Integer parameters: lua_tointegerx, cut to the native width.
t.each("integer argument", {
  {"integer", 7, 7}, {"integral float", 2.0, 2}, {"fraction", 2.5, 0},
  {"numeric string", "12", 12}, {"true", true, 0}, {"nil", nil, 0},
  {"table", {}, 0}, {"wide to 32 bits", 4294967296 + 9, 9},
}, function(name, c)
  t.eq(name, MulDiv(c[2], 1, 1), c[3])
end)
t.eq("missing argument is 0", MulDiv(), -1)  -- MulDiv(0, 0, 0) is -1
t.eq("extra arguments are ignored", MulDiv(6, 2, 3, 99, "x"), 4)
SetLastError()
t.eq("SetLastError without an argument passes 0", GetLastError(), 0)
SetLastError(1234)
t.eq("the last-error value survives the wrapper", GetLastError(), 1234)

-- Pointer parameters: the argument rule.
t.eq("a string passes its bytes", lstrlenA("hello"), 5)
t.eq("a numeric string is not converted", lstrlenA("12"), 2)
t.eq("nil passes NULL", lstrlenA(nil), 0)
local echo = WNDPROC(function(hwnd) return hwnd end)
t.eq("true passes the address 1 to a handle", CallWindowProcA(echo, true, 0, 0, 0), 1)
t.eq("a wide string object passes its text", lstrlenW(L("wide")), 4)
local buf = CHAR(16)
t.eq("a value passes its block", lstrcpyA(buf, "abc") ~= nil, true)
t.eq("the callee wrote into the block", memtostr(buf), "abc")
t.eq("variadic exports take their fixed parameters", wsprintfA(buf, "fixed", 5, 6), 5)
t.eq("and format into the buffer", memtostr(buf), "fixed")

-- BOOL and BOOLEAN parameters take integers: true gives 0.
local process = GetCurrentProcess()
local event = CreateEventA(nil, 1, 0, nil)
local function inherit(flag)
  local out = HANDLE(1)
  DuplicateHandle(process, event, process, out, 0, flag, DUPLICATE_SAME_ACCESS)
  local flags = DWORD(1)
  GetHandleInformation(out[0], flags)
  CloseHandle(out[0])
  return flags[0] & HANDLE_FLAG_INHERIT
end
t.eq("BOOL parameter given 1", inherit(1), HANDLE_FLAG_INHERIT)
t.eq("BOOL parameter given true", inherit(true), 0)
CloseHandle(event)
local address = IN_ADDR()
local terminator = PSTR(1)
-- Strict parsing refuses the shorthand "127.1"; 256 cut to 8 bits is not strict.
t.check("BOOLEAN parameter given 1", RtlIpv4StringToAddressA("127.1", 1, terminator, address) ~= 0)
t.eq("BOOLEAN parameter given 256", RtlIpv4StringToAddressA("127.1", 256, terminator, address), 0)

-- Results by kind.
t.eq("BOOL result false", CloseHandle(nil), false)
t.eq("CloseHandle without an argument passes NULL", GetLastError(), ERROR_INVALID_HANDLE)
t.eq("BOOL result true", IsCharAlphaA(65), true)
local msg = MSG()
t.eq("BOOL result -1 is true", GetMessageA(msg, 1234567, 0, 0), true)
local null = GetModuleHandleA("no-such-module.dll")
t.eq("a NULL pointer result is a light userdata", type(null), "userdata")
t.check("and counts as true", null and true)
t.eq("which holds 0", tostring(null):match("^userdata: 0+$") ~= nil, true)
t.eq("64-bit results keep all bits", VerSetConditionMask(-1, 0, 0), -1)
t.eq("HRESULT results are sign-extended", CLSIDFromString(L("not a class"), BYTE(16)), CO_E_CLASSSTRING)
t.eq("FLOAT parameters and results", D2D1Tan(0), 0.0)
t.eq("FLOAT parameter given a table is 0.0", D2D1Tan({}), 0.0)
t.eq("FLOAT result widened exactly", D2D1Vec3Length(1, 2, 2), 3.0)
t.eq("FLOAT rounding", D2D1Vec3Length(0.1, 0, 0), 0.10000000149011612)

-- Structures by value.
local pt = POINT()
t.check("a POINT value passes its 8 bytes", MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST) ~= nil)
t.each("not a structure", {{"integer", 5}, {"nil", nil}, {"string", "12345678"}}, function(name, c)
  t.raises("MonitorFromPoint with " .. name, function() return MonitorFromPoint(c[2], 0) end,
    "null dereference attempted$", false)
end)
t.raises("the position of the caller is in the message", function() MonitorFromPoint(nil, 0) end,
  "wrappers.lua:%d+: null dereference attempted$", false)

-- Structure results: a new value of the result's type holding the bytes.
local function filetime(low, high)
  local ft = FILETIME()
  ft.dwLowDateTime, ft.dwHighDateTime = low, high
  return ft
end
local function is_value(name, v, type_name)
  t.eq(name .. ": a value", type(v), "userdata")
  t.eq(name .. ": of its type", getmetatable(v), debug.getregistry()[type_name])
  t.check(name .. ": shown as its type", tostring(v):find("^%(" .. type_name .. "%)") ~= nil, tostring(v))
end
-- Four bytes in a register: the console's font size, which the current
-- font's record also gives.
AllocConsole()
local console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
  nil, OPEN_EXISTING, 0, nil)
local font = CONSOLE_FONT_INFO()
t.check("the console's current font", GetCurrentConsoleFont(console, 0, font))
local size = GetConsoleFontSize(console, font.nFont)
is_value("COORD result", size, "COORD")
t.eq("COORD result X", size.X, font.dwFontSize.X)
t.eq("COORD result Y", size.Y, font.dwFontSize.Y)
local largest = GetLargestConsoleWindowSize(console)
is_value("another COORD result", largest, "COORD")
t.check("the largest window is not empty", largest.X > 0 and largest.Y > 0, largest.X .. "x" .. largest.Y)
CloseHandle(console)
-- Eight bytes in a register, from a stand-in for MAPI's FILETIME
-- arithmetic (Wine exports it under decorated names only).
SetDllDirectoryA(os.getenv("VANDREL_TEST_BUILD") .. "\\fixtures")
local sum = FtAddFt(filetime(0xFFFFFFFF, 1), filetime(1, 2))
is_value("FILETIME result", sum, "FILETIME")
t.eq("FILETIME result low part", sum.dwLowDateTime, 0)
t.eq("FILETIME result high part, with the carry", sum.dwHighDateTime, 4)
local negated = FtNegFt(filetime(1, 0))
t.eq("FtNegFt", negated.dwLowDateTime .. " " .. negated.dwHighDateTime, "4294967295 4294967295")
local product = FtMulDwDw(0x10000, 0x10000)
t.eq("FtMulDwDw", product.dwLowDateTime .. " " .. product.dwHighDateTime, "0 1")
SetDllDirectoryA(nil)
-- Sixteen bytes through a hidden pointer; the argument is left as it was.
local color = D2D1_COLOR_F()
color.r, color.g, color.b, color.a = 0.5, 0.25, 1.0, 0.75
local converted = D2D1ConvertColorSpace(D2D1_COLOR_SPACE_SRGB, D2D1_COLOR_SPACE_SRGB, color)
is_value("D2D1_COLOR_F result", converted, "D2D1_COLOR_F")
t.check("a new value", not rawequal(converted, color))
t.eq("D2D1_COLOR_F result r", converted.r, 0.5)
t.eq("D2D1_COLOR_F result g", converted.g, 0.25)
t.eq("D2D1_COLOR_F result b", converted.b, 1.0)
t.eq("D2D1_COLOR_F result a", converted.a, 0.75)
local linear = D2D1ConvertColorSpace(D2D1_COLOR_SPACE_SRGB, D2D1_COLOR_SPACE_SCRGB, color)
t.check("converted to linear light", linear.r > 0.2 and linear.r < 0.22 and linear.b == 1.0, linear.r)
t.eq("the argument is left as it was", color.r, 0.5)

-- Aliases.
t.eq("an alias is the ANSI wrapper itself", rawequal(CreateWindowEx, CreateWindowExA), true)
t.eq("no alias where a plain export exists", rawequal(InternetSetStatusCallback, InternetSetStatusCallbackA), false)

t.done()
