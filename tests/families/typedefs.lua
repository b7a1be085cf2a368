-- Typedef types: arrays of scalar or handle elements.
local t = require("testing")

t.each("size", {{"DWORD", DWORD, 4}, {"HWND", HWND, 8}, {"CHAR", CHAR, 1}, {"INT_PTR", INT_PTR, 8},
  {"FLOAT", FLOAT, 4}, {"VARIANT_BOOL", VARIANT_BOOL, 2}, {"BOOLEAN", BOOLEAN, 1}, {"LPARAM", LPARAM, 8}},
  function(name, c) t.eq(name, #c[2], c[3]) end)
t.raises("a value has no length", function() return #DWORD(1) end, "attempt to get length of a DWORD value", false)

local x = DWORD(3)
t.eq("zeroed elements", x[0] + x[1] + x[2], 0)
t.eq("an empty value", memtostr(DWORD(0), 0), "")
x[0], x[2] = 10, 30
t.each("key", {{"x.foo", "foo", 10}, {"x[true]", true, 10}, {"x[1.5]", 1.5, 10}, {"x['2']", "2", 30}, {"x[2.0]", 2.0, 30}},
  function(name, c) t.eq(name, x[c[2]], c[3]) end)

-- Element kinds read the same bytes differently.
local bytes = DWORD(1)
bytes[0] = -1
local function as(T) return T.__index(bytes, 0) end
t.eq("DWORD all bits", as(DWORD), 4294967295)
t.eq("INT all bits", as(INT), -1)
t.eq("BOOL all bits", as(BOOL), -1)
t.eq("CHAR 0xFF", as(CHAR), -1)
t.eq("BYTE 0xFF", as(BYTE), 255)
t.eq("VARIANT_BOOL 0xFFFF", as(VARIANT_BOOL), -1)
t.eq("WORD 0xFFFF", as(WORD), 65535)
local c = CHAR(1)
c[0] = 0x80
t.eq("CHAR 0x80", c[0], -128)
t.eq("BYTE 0x80", BYTE.__index(c, 0), 128)

t.each("write", {
  {"2^32 + 5", DWORD, 4294967296 + 5, 5}, {"-1", DWORD, -1, 4294967295}, {"1.5", DWORD, 1.5, 0},
  {"'7'", DWORD, "7", 7}, {"true", DWORD, true, 0}, {"nil", DWORD, nil, 0},
  {"UINT64 -1", UINT64, -1, -1},
  {"FLOAT 0.1", FLOAT, 0.1, 0.10000000149011612}, {"FLOAT 3", FLOAT, 3, 3.0},
  {"FLOAT 16777217", FLOAT, 16777217, 16777216.0}, {"FLOAT 1e39", FLOAT, 1e39, math.huge},
  {"FLOAT '2.5'", FLOAT, "2.5", 2.5}, {"FLOAT table", FLOAT, {}, 0.0},
}, function(name, cs)
  local v = cs[2](1)
  v[0] = cs[3]
  t.eq(name, v[0], cs[4])
end)

-- Pointer elements hold addresses by the pointer rule.
local h = HWND(1)
t.eq("NULL element is a light userdata", type(h[0]), "userdata")
h[0] = 5
t.check("an integer stores NULL", tostring(h[0]):find("^userdata: 0+$") ~= nil, tostring(h[0]))
h[0] = "text"
t.check("a string stores NULL", tostring(h[0]):find("^userdata: 0+$") ~= nil)
local rc = RECT()
h[0] = rc
t.eq("a value stores its block", RECT.get_left(h[0]), 0)
local module = GetModuleHandleA(nil)
h[0] = module
t.eq("a light userdata stores its address", h[0], module)

for _, T in ipairs({DWORD, HWND, FLOAT, CHAR}) do
  local v = T(2)
  t.eq(getmetatable(T).__name .. ": ~x is x[0]", ~v, v[0])
end
t.raises("element read through NULL", function() return DWORD.__index(5, 0) end,
  "null dereference attempted$", false)
t.raises("~ through a NULL pointer", function() return DWORD.__bnot(HWND(1)[0]) end,
  "null dereference attempted$", false)
t.each("past a value's block:", {
  {"index 2", function() return DWORD(2)[2] end},
  {"index -1", function() return DWORD(2)[-1] end},
  {"writing index -1", function() DWORD(2)[-1] = 5 end},
}, function(name, c)
  t.raises(name, c[2], "access beyond the end of a value", false)
end)

t.check("tostring of a value", tostring(DWORD(1)):find("^DWORD: %x+$") ~= nil, tostring(DWORD(1)))
t.check("tostring of the type", tostring(DWORD):find("^DWORD%(type%): ") ~= nil)
t.eq("getmetatable of a value", getmetatable(DWORD(1)), DWORD)
t.eq("__name", DWORD.__name, "DWORD")
t.eq("__call is not a key of the type", getmetatable(DWORD.__call), DWORD)
local keys = {}
for k in pairs(DWORD) do keys[#keys + 1] = k end
table.sort(keys)
t.eq("instance metatable keys", table.concat(keys, " "), "__bnot __index __name __newindex")

-- A typedef value as an out-parameter passes its block.
local count = DWORD(1)
count[0] = 64
t.eq("out-parameter", GetComputerNameA(CHAR(64), count), true)
t.check("the callee wrote the count", count[0] > 0)
t.eq("passed to an integer parameter it gives 0", MulDiv(DWORD(1), 1, 1), 0)

t.done()
