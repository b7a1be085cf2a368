-- Host globals, wide strings and memtostr.
local t = require("testing")

t.eq("hInstance is light userdata", type(hInstance), "userdata")
t.check("hInstance is not NULL", tostring(hInstance) ~= tostring(hPrevInst))
t.eq("hPrevInst is NULL", tostring(hPrevInst):match("^userdata: 0+$") ~= nil, true)
t.eq("nCmdShow is SW_SHOWDEFAULT", nCmdShow, 10)
t.eq("memtostr is a native function", type(memtostr), "function")
t.eq("no arg table", arg, nil)
t.eq("no script arguments", table.pack(...).n, 0)

local wide_tostring = getmetatable(L("")).__tostring
local tail = wide_tostring(pCmdLine)
t.check("pCmdLine begins with the script path", tail:find("globals.lua", 1, true) ~= nil, tail)
t.check("pCmdLine keeps further arguments", tail:sub(-15) == 'one "two three"', tail)

-- L and its metatable
local meta = getmetatable(L("x"))
t.eq("L metatable is the registry's", meta, debug.getregistry().L)
t.eq("L metatable name", meta.__name, "L")
local keys = {}
for k in pairs(meta) do keys[#keys + 1] = k end
table.sort(keys)
t.eq("L metatable keys", table.concat(keys, ","), "__name,__tostring")

t.each("L size", {
  {"empty text", "", 2},
  {"ascii", "abc", 8},
  {"two-byte", "é", 4},
  {"astral", "😀", 6},
  {"integer", 5, 4},
  {"float", 1.5, 8},
  {"nil", nil, 2},
  {"table", {}, 2},
  {"embedded NUL", "ab\0cd", 6},
}, function(name, c)
  -- The userdata's size in bytes is read back by memtostr with the length.
  local w = L(c[2])
  t.eq(name, #memtostr(w, c[3]), c[3])
  t.eq(name .. " ends with NUL", memtostr(w, c[3]):sub(-2), "\0\0")
end)
t.eq("L without arguments", tostring(L()), "")
t.eq("L takes its last argument", tostring(L("a", "b")), "b")
t.eq("L of 5", tostring(L(5)), "5")
t.eq("L of 1.5", tostring(L(1.5)), "1.5")
t.eq("round trip", tostring(L("héllo wörld ✓ 😀")), "héllo wörld ✓ 😀")
t.eq("stops at NUL", tostring(L("ab\0cd")), "ab")
t.eq("UTF-16 units", memtostr(L("Aé"), 6), "A\0\xE9\0\0\0")
t.eq("malformed UTF-8 becomes U+FFFD", tostring(L("a\xFFb")), "a\u{FFFD}b")
t.eq("tostring of a non-userdata", wide_tostring(12), "")
t.eq("tostring of a full userdata reads its block", wide_tostring(L("q")), "q")
t.raises("indexing a wide string", function() return L("x").y end,
  "attempt to index a L value", false)
t.raises("length of a wide string", function() return #L("x") end,
  "attempt to get length of a L value", false)
t.raises("concatenating a wide string", function() return L("x") .. "" end,
  "attempt to concatenate a L value", false)

-- memtostr
local s = L("AB")
t.eq("memtostr stops at the first NUL", memtostr(s), "A")
t.eq("memtostr with a length", memtostr(s, 4), "A\0B\0")
t.eq("memtostr with a float length", memtostr(s, 4.0), "A")
t.eq("memtostr with a string length", memtostr(s, "4"), "A")
t.eq("memtostr of nil", memtostr(nil), nil)
t.eq("memtostr of nil, length 0", memtostr(nil, 0), "")
t.eq("memtostr of nil, length 3", memtostr(nil, 3), nil)
t.eq("memtostr of an integer", memtostr(12345), nil)
t.eq("memtostr of a string", memtostr("abc"), nil)
t.eq("memtostr of pCmdLine is its first byte", memtostr(pCmdLine), tail:sub(1, 1))
t.raises("memtostr with a negative length", function() return memtostr(s, -1) end,
  "block too big", false)

t.done()
