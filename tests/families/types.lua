-- Struct, union and class types: type objects, constructors, references,
-- metamethods and field accessors by kind.
local t = require("testing")

t.each("size", {
  {"SYSTEMTIME", SYSTEMTIME, 16}, {"PROPERTYKEY", PROPERTYKEY, 20}, {"POINTS", POINTS, 4},
  {"APP_LOCAL_DEVICE_ID", APP_LOCAL_DEVICE_ID, 32}, {"DOMDocument", DOMDocument, 1},
  {"RECT", RECT, 16}, {"DECIMAL", DECIMAL, 16}, {"UNICODE_STRING", UNICODE_STRING, 16},
  {"HH_POPUP", HH_POPUP, 72}, {"INPUT", INPUT, 40}, {"CONTEXT", CONTEXT, 968},
}, function(name, c) t.eq(name, #c[2], c[3]) end)

-- Constructors: the count is the integer on top of the stack, else 1.
local function bytes(v) return #memtostr(v, 0) end
t.each("constructor", {
  {"T(3)", function() return SYSTEMTIME(3) end, 48},
  {"T[3]", function() return SYSTEMTIME[3] end, 48},
  {"T()", function() return SYSTEMTIME() end, 16},
  {"T('3')", function() return SYSTEMTIME("3") end, 16},
  {"T(3.0)", function() return SYSTEMTIME(3.0) end, 16},
  {"T(nil)", function() return SYSTEMTIME(nil) end, 16},
  {"T(1, 2)", function() return SYSTEMTIME(1, 2) end, 32},
  {"T(0)", function() return SYSTEMTIME(0) end, 0},
}, function(name, c)
  local v = c[2]()
  t.eq(name .. " makes a userdata", type(v), "userdata")
  t.eq(name .. " zeroed bytes", memtostr(v, c[3]), string.rep("\0", c[3]))
end)
t.raises("negative count", function() return SYSTEMTIME(-1) end,
  "memory allocation error: block too big")
t.raises("count too large", function() return SYSTEMTIME(math.maxinteger // 8) end,
  "memory allocation error: block too big")
t.eq("reading a field name from the type makes a value", getmetatable(SYSTEMTIME.wYear), SYSTEMTIME)
t.eq("the accessor is reached through the type", type(SYSTEMTIME.get_wYear), "function")
t.eq("but not through an instance", SYSTEMTIME().get_wYear, nil)

-- Instance metatable and type object.
local x = SYSTEMTIME()
t.eq("metatable of a value is the type global", getmetatable(x), SYSTEMTIME)
t.eq("type object name", getmetatable(SYSTEMTIME).__name, "SYSTEMTIME(type)")
t.check("tostring of a type", tostring(RECT):find("^RECT%(type%): ") ~= nil, tostring(RECT))
t.check("tostring of a value", tostring(x):find("^%(SYSTEMTIME%)%x+$") ~= nil, tostring(x))
t.check("tostring of an alias's value names the ANSI type", tostring(WNDCLASS()):find("^%(WNDCLASSA%)") ~= nil)
t.eq("instances do not show their metatable", x.__name, nil)

-- Element references.
local arr = SYSTEMTIME(3)
local base = tonumber(tostring(arr):match("%)(%x+)$"), 16)
local function address(r) return tonumber(tostring(r):match("%)(%x+)$"), 16) end
t.eq("x[1] holds base + size", address(arr[1]), base + 16)
t.eq("x[-1] holds base - size", address(arr[-1]), base - 16)
t.eq("x[1.0] is nil", arr[1.0], nil)
t.eq("x[true] is nil", arr[true], nil)
t.eq("x[0] is a new value", rawequal(arr[0], arr), false)
arr[1].wYear = 2024
t.eq("writing through an element reference", memtostr(arr, 18):byte(17) | memtostr(arr, 18):byte(18) << 8, 2024)

-- Field reads and writes, misses ignored.
x.wYear = 2024
t.eq("field round trip", x.wYear, 2024)
x.wyear = 1
x[0] = 5
x.get_wYear = 5
t.eq("misspelt names, integer keys and accessor names change nothing", x.wYear, 2024)
t.eq("unknown field reads nil", x.nothing, nil)
SYSTEMTIME.set_wYear(x)
t.eq("a setter without a value stores 0", x.wYear, 0)
SYSTEMTIME.set_wYear(x, 1, 2)
t.eq("a setter takes the last argument", x.wYear, 2)
t.raises("accessor on nil", function() return SYSTEMTIME.get_wYear(nil) end,
  "types.lua:%d+: null dereference attempted$", false)
local p = HANDLE(1)
p[0] = x
t.eq("accessor on a light userdata", SYSTEMTIME.get_wYear(p[0]), x.wYear)

-- A reference holding NULL.
local r = ~SYSTEMTIME()
t.each("NULL reference", {
  {"read", function() return r.wYear end},
  {"write", function() r.wYear = 1 end},
  {"index", function() return r[1] end},
  {"bnot", function() return ~r end},
}, function(name, c)
  t.raises(name, c[2], "null dereference attempted$", false)
end)
t.eq("NULL reference: unknown name", r.nothing, nil)
t.check("NULL reference: tostring", tostring(r):find("^%(SYSTEMTIME%)0+$") ~= nil, tostring(r))

-- ~ on values shorter than an address reads only their own bytes.
local pts = POINTS()
pts.x = 0x1234
t.check("~ on a 4-byte value", tostring(~pts):find("^%(POINTS%)0000000000001234$") ~= nil, tostring(~pts))
local empty = SYSTEMTIME(0)
t.raises("reading a field of an empty value", function() return empty.wYear end,
  "access beyond the end of a value", false)

-- Integer fields: width and sign.
local rc = RECT()
t.each("RECT", {
  {"left = -5", "left", -5, -5}, {"right = 4294967295", "right", 4294967295, -1},
  {"top = 1.5", "top", 1.5, 0}, {"top = '12'", "top", "12", 12}, {"top = true", "top", true, 0},
}, function(name, c)
  rc[c[2]] = c[3]
  t.eq(name, rc[c[2]], c[4])
end)
local st = SYSTEMTIME()
st.wYear = 70000
t.eq("u16 keeps the low 16 bits", st.wYear, 4464)
st.wYear = -1
t.eq("u16 reads zero-extended", st.wYear, 65535)
local pt = POINTS()
pt.x = 65535
t.eq("i16 reads sign-extended", pt.x, -1)
local l = LUID()
l.LowPart = -1
l.HighPart = -1
t.eq("u32 of -1", l.LowPart, 4294967295)
t.eq("i32 of -1", l.HighPart, -1)
local d = DECIMAL()
d.signscale = 32770
t.eq("union members share bytes: scale", d.scale, 2)
t.eq("union members share bytes: sign", d.sign, 128)
d.Lo64 = -1
t.eq("64-bit field over two 32-bit ones", d.Lo32, 4294967295)
t.eq("the other half", d.Mid32, 4294967295)
d.Lo64 = math.mininteger
t.eq("2^63 reads negative", d.Lo64, math.mininteger)
local f = FLOAT128()
f.HighPart = math.maxinteger
t.eq("64-bit field keeps its value", f.HighPart, math.maxinteger)

-- Pointer, nested and GUID fields.
local us = UNICODE_STRING()
t.eq("NULL pointer field is a light userdata", type(us.Buffer), "userdata")
local w = L("text")
us.Buffer = w
t.eq("a pointer field stores the argument rule's address",
  getmetatable(w).__tostring(us.Buffer), "text")
local pk = PROPERTYKEY()
local ref = pk.fmtid
t.eq("a GUID field is a reference without metatable", getmetatable(ref), nil)
t.raises("indexing it", function() return ref.x end, "attempt to index a userdata value", false)
PROPERTYKEY.set_fmtid(pk, CLSID_IITPropList)
t.eq("a GUID setter copies 16 bytes", memtostr(pk, 16), memtostr(CLSID_IITPropList, 16))
t.raises("copying from nil", function() pk.fmtid = nil end, "null dereference attempted$", false)
local h = HH_POPUP()
local hpt = h.pt
t.eq("a nested field is a reference of its type", getmetatable(hpt), POINT)
t.eq("into the outer value", address(hpt) - address(h[0]), 32)
h.pt.x = 5
t.eq("writes through it change the outer value", h.pt.x, 5)
local src = POINT()
src.y = 9
h.pt = src
t.eq("assigning a nested field copies", h.pt.y, 9)
t.each("assigning a nested field from", {
  {"a shorter value", POINTS()}, {"a shorter string", "1234567"},
}, function(name, c)
  t.raises(name, function() h.pt = c[2] end, "access beyond the end of a value", false)
end)
us.Buffer = true
t.check("true stored in a pointer field is the address 1", tostring(us.Buffer):find("^userdata: 0+1$"),
  tostring(us.Buffer))
local v = VARIANT()
t.eq("a pointer-to-struct field is a reference of that type", getmetatable(v.parray), SAFEARRAY)
t.eq("and a pointer to a pointer to one too", getmetatable(v.pparray), SAFEARRAY)
t.raises("whose target may be NULL", function() return v.parray.cDims end, "null dereference attempted$", false)

-- Bitfields.
-- All bits of the flag word set, then fDtrControl written.
local all = DCB()
for _, name in ipairs({"fBinary", "fParity", "fOutxCtsFlow", "fOutxDsrFlow", "fDsrSensitivity",
  "fTXContinueOnXoff", "fOutX", "fInX", "fErrorChar", "fNull", "fAbortOnError"}) do all[name] = 1 end
all.fDtrControl = 3
all.fRtsControl = 3
all.fDummy2 = -1
all.fDtrControl = 4
t.eq("bits beyond the range are dropped", all.fDtrControl, 0)
t.eq("other bits stay", all.fRtsControl, 3)
t.eq("17-bit field", all.fDummy2, 131071)
local m = MENUBARINFO()
m.fBarFocused = 1
t.eq("a bit of a signed word reads -1", m.fBarFocused, -1)

-- Floating-point fields.
local q = D2D_POINT_2F()
t.each("FLOAT field", {{"1.5", 1.5, 1.5}, {"'2.25'", "2.25", 2.25}, {"true", true, 0.0}},
  function(name, cs) q.x = cs[2]; t.eq(name, q.x, cs[3]) end)

-- Function-pointer fields store the callback's thunk.
local cb = WNDPROC(function() return 0 end)
local wc = WNDCLASS()
wc.lpfnWndProc = cb
local thunk = HANDLE(1)
thunk[0] = cb
t.eq("a function-pointer field holds the thunk", tostring(wc.lpfnWndProc), tostring(thunk[0]))

-- Inline arrays have no accessor.
local sh = IMAGE_SECTION_HEADER()
t.eq("inline array reads nil", sh.Name, nil)
sh.Name = 1
t.eq("and ignores writes", sh.Name, nil)
local ld = APP_LOCAL_DEVICE_ID()
t.eq("a type of only arrays has no fields", ld.value, nil)

-- Signed character fields.
local k = KEY_EVENT_RECORD()
k.uChar_UnicodeChar = 233
t.eq("WCHAR field", k.uChar_UnicodeChar, 233)
k.uChar_UnicodeChar = 32768
t.eq("WCHAR field reads signed", k.uChar_UnicodeChar, -32768)

-- Shared functions.
t.eq("one accessor per kind and offset", rawequal(RECT.get_left, POINT.get_x), true)
t.eq("equal field sets share __newindex", rawequal(RECT.__newindex, RECTL.__newindex), true)
t.eq("types keep constructors of their own", rawequal(getmetatable(RECT).__call, getmetatable(RECTL).__call), false)

-- Real use: the system fills a value.
local area = RECT()
t.eq("a value as an out-parameter", SetRect(area, 1, 2, 30, 40), true)
t.eq("read back", area.right, 30)

t.done()
