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

-- Structure results: the export runs; one result is reported.
local marker = {}
t.eq("a small structure result reports the caller's last argument",
  rawequal(GetLargestConsoleWindowSize(marker), marker), true)
local color = D2D1_COLOR_F()
color.r = 0.5
t.eq("a structure result through a hidden pointer",
  rawequal(D2D1ConvertColorSpace(D2D1_COLOR_SPACE_SRGB, D2D1_COLOR_SPACE_SCRGB, color), color), true)
t.eq("the argument is left as it was", color.r, 0.5)

-- Aliases.
t.eq("an alias is the ANSI wrapper itself", rawequal(CreateWindowEx, CreateWindowExA), true)
t.eq("no alias where a plain export exists", rawequal(InternetSetStatusCallback, InternetSetStatusCallbackA), false)

t.done()
