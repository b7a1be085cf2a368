-- The Foundation area: its wrappers, structure types, typedef types and
-- callback types.
local t = require("testing")

-- Typedef types: size and element kind, told apart by writing -1.
local kinds = {ptr = "ptr", i64 = -1, i32 = -1, u32 = 4294967295, i16 = -1, u16 = 65535,
  i8 = -1, u8 = 255, f32 = -1.0}
t.each("typedef", {
  {"BSTR", "ptr", 8}, {"HANDLE", "ptr", 8}, {"BOOL", "i32", 4}, {"BOOLEAN", "u8", 1},
  {"VARIANT_BOOL", "i16", 2}, {"HMODULE", "ptr", 8}, {"HINSTANCE", "ptr", 8}, {"HRESULT", "i32", 4},
  {"HWND", "ptr", 8}, {"LPARAM", "i64", 8}, {"LRESULT", "i64", 8}, {"NTSTATUS", "i32", 4},
  {"PSTR", "ptr", 8}, {"PWSTR", "ptr", 8}, {"WPARAM", "i64", 8}, {"COLORREF", "u32", 4},
  {"HRSRC", "ptr", 8}, {"HLOCAL", "ptr", 8}, {"HGLOBAL", "ptr", 8}, {"CHAR", "i8", 1},
  {"SHANDLE_PTR", "i64", 8}, {"HANDLE_PTR", "i64", 8}, {"HSPRITE", "ptr", 8}, {"HSTR", "ptr", 8},
  {"HUMPD", "ptr", 8}, {"HLSURF", "ptr", 8}, {"DWORD", "u32", 4}, {"BYTE", "u8", 1},
  {"WORD", "u16", 2}, {"FLOAT", "f32", 4}, {"INT", "i32", 4}, {"UINT", "u32", 4}, {"INT8", "i8", 1},
  {"INT16", "i16", 2}, {"INT32", "i32", 4}, {"INT64", "i64", 8}, {"UINT8", "u8", 1},
  {"UINT16", "u16", 2}, {"UINT32", "u32", 4}, {"UINT64", "i64", 8}, {"INT_PTR", "i64", 8},
  {"UINT_PTR", "i64", 8}, {"LONG_PTR", "i64", 8}, {"ULONG_PTR", "i64", 8}, {"LONG32", "i32", 4},
  {"ULONG32", "u32", 4}, {"DWORD32", "u32", 4},
}, function(name, c)
  local T = _G[c[1]]
  t.eq(name .. " size", #T, c[3])
  local v = T(1)
  v[0] = -1
  local got = v[0]
  if c[2] == "ptr" then got = type(got) == "userdata" and "ptr" or got end
  t.eq(name .. " element", got, kinds[c[2]])
  local keys = 0
  for _ in pairs(T) do keys = keys + 1 end
  t.eq(name .. " has four keys", keys, 4)
end)

-- Structure types: size and fields.
t.each("structure", {
  {"SYSTEMTIME", 16, "wYear wMonth wDayOfWeek wDay wHour wMinute wSecond wMilliseconds"},
  {"DECIMAL", 16, "wReserved scale sign signscale Hi32 Lo32 Mid32 Lo64"},
  {"PROPERTYKEY", 20, "fmtid pid"}, {"DEVPROPKEY", 20, "fmtid pid"},
  {"FILETIME", 8, "dwLowDateTime dwHighDateTime"}, {"RECT", 16, "left top right bottom"},
  {"RECTL", 16, "left top right bottom"}, {"POINT", 8, "x y"}, {"POINTL", 8, "x y"},
  {"SIZE", 8, "cx cy"}, {"POINTS", 4, "x y"}, {"APP_LOCAL_DEVICE_ID", 32, ""},
  {"UNICODE_STRING", 16, "Length MaximumLength Buffer"}, {"FLOAT128", 16, "LowPart HighPart"},
  {"LUID", 8, "LowPart HighPart"},
}, function(name, c)
  local T = _G[c[1]]
  t.eq(name .. " size", #T, c[2])
  local fields = {}
  for field in c[3]:gmatch("%S+") do
    fields[#fields + 1] = field
    t.check(name .. "." .. field, type(T["get_" .. field]) == "function" and type(T["set_" .. field]) == "function")
  end
  local accessors = 0
  for k in pairs(T) do if k:find("^[gs]et_") then accessors = accessors + 1 end end
  t.eq(name .. " has no other fields", accessors, 2 * #fields)
  t.eq(name .. " has no alias", _G[c[1]:sub(1, -2)] == T, false)
end)
t.eq("PROPERTYKEY and DEVPROPKEY share assignment", rawequal(PROPERTYKEY.__newindex, DEVPROPKEY.__newindex), true)
t.eq("SIZE's fields are signed", (function() local s = SIZE() s.cx = -1 return s.cx end)(), -1)

-- Callback types.
t.callback_types({"FARPROC", "NEARPROC", "PROC", "PAPCFUNC"})

-- Wrappers.
local text = SysAllocString(L("abc"))
t.eq("SysAllocString gives a BSTR", type(text), "userdata")
t.eq("SysStringLen", SysStringLen(text), 3)
t.eq("SysStringByteLen", SysStringByteLen(text), 6)
t.eq("SysReAllocString gives an integer", SysReAllocString(HANDLE(1), L("x")), 1)
-- Not every oleaut32 has the reference-counting pair.
for _, name in ipairs({"SysAddRefString", "SysReleaseString"}) do
  local ok, err = pcall(_G[name], text)
  t.check(name, ok or err == "function '" .. name .. "' unavailable; not found within dll 'oleaut32'", err)
end
t.eq("SysFreeString gives nothing", table.pack(SysFreeString(SysAllocString(L("x")))).n, 0)
local by = SysAllocStringByteLen("abcd", 4)
t.eq("SysAllocStringByteLen", SysStringByteLen(by), 4)
local sized = SysAllocStringLen(L("abcdef"), 3)
t.eq("SysAllocStringLen", SysStringLen(sized), 3)
t.eq("SysReAllocStringLen", SysReAllocStringLen(HANDLE(1), L("ab"), 2), 1)
local flags = DWORD(1)
local event = CreateEventA(nil, 0, 0, nil)
t.eq("SetHandleInformation", SetHandleInformation(event, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT), true)
t.eq("GetHandleInformation", GetHandleInformation(event, flags) and flags[0] & HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)
t.eq("CloseHandle", CloseHandle(event), true)
t.eq("GlobalFree of a block gives NULL", tostring(GlobalFree(GlobalAlloc(0, 16))):find("^userdata: 0+$") ~= nil, true)
t.eq("LocalFree of a block gives NULL", tostring(LocalFree(LocalAlloc(0, 16))):find("^userdata: 0+$") ~= nil, true)
t.eq("RtlNtStatusToDosError", RtlNtStatusToDosError(STATUS_ACCESS_VIOLATION), ERROR_NOACCESS)
SetLastErrorEx(77, 0)
t.eq("SetLastErrorEx", GetLastError(), 77)
t.eq("FreeLibrary of NULL", FreeLibrary(nil), false)
local ok, err = pcall(CompareObjectHandles, event, event)
t.check("CompareObjectHandles resolves or names its library",
  ok or err == "function 'CompareObjectHandles' unavailable; dll 'api-ms-win-core-handle-l1-1-0' not found"
  or err == "function 'CompareObjectHandles' unavailable; not found within dll 'api-ms-win-core-handle-l1-1-0'",
  err)
t.done()
