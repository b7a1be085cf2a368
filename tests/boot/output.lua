-- printf, print and RGB; the console they open is read back through the
-- console bindings.
local t = require("testing")

local function screen()
  -- The text of the console's screen buffer, one line per row, trailing
  -- blanks removed.
  local info = CONSOLE_SCREEN_BUFFER_INFO()
  GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), info)
  local width, rows = info.dwSize.X, info.dwCursorPosition.Y + 1
  local lines = {}
  local buf = UINT16(width)
  local read = DWORD(1)
  for y = 0, rows - 1 do
    local at = COORD()
    at.Y = y
    ReadConsoleOutputCharacterW(GetStdHandle(STD_OUTPUT_HANDLE), buf, width, at, read)
    local text = getmetatable(L("")).__tostring(buf):sub(1, read[0])
    lines[#lines + 1] = text:gsub("%s+$", "")
  end
  return lines
end

printf("%d items", 3)
t.check("a console exists after the first output", tostring(GetConsoleWindow()):match("^userdata: 0+$") == nil)
t.check("its handle is the standard output", tostring(GetStdHandle(STD_OUTPUT_HANDLE)):match("^userdata: 0+$") == nil)
local cp = GetConsoleOutputCP()
t.eq("its output code page", cp, 65001)
t.eq("its input code page", GetConsoleCP(), 65001)
printf(" and more\r\n")
print("a", 1, nil, true)
print()
print("100%")
print(L("wide"), setmetatable({}, {__tostring = function() return "meta" end}))
print("héllo ✓")
local lines = screen()
local n = #lines - 1  -- the cursor stands on the line after the last one
t.eq("the cursor's line is empty", lines[n + 1], "")
t.eq("printf without a line end", lines[n - 5], "3 items and more")
t.check("print separates with tabs", lines[n - 4]:find("^a%s+1%s+nil%s+true$") ~= nil, lines[n - 4])
t.eq("print with no arguments writes an empty line", lines[n - 3], "")
t.eq("a percent sign is printed as it is", lines[n - 2], "100%")
t.check("print applies tostring", lines[n - 1]:find("^wide%s+meta$") ~= nil, lines[n - 1])
t.eq("UTF-8 text", lines[n], "héllo ✓")
t.raises("printf with a missing argument", function() printf("%d") end, "bad argument #2 to 'format'", false)

-- A replaced printf receives the lines of print.
local seen
local saved = printf
printf = function(fmt, s) seen = {fmt, s} end
print("x", "y")
printf = saved
t.eq("print goes through the global printf", seen and seen[1] .. "|" .. seen[2], "%s|x\ty\r\n")

t.each("RGB", {
  {"255, 128, 0", {255, 128, 0}, 33023}, {"256, 0, 0", {256, 0, 0}, 256},
  {"0, 0, 255", {0, 0, 255}, 16711680}, {"integral floats", {1.0, 2.0, 3.0}, 197121},
}, function(name, c) t.eq(name, RGB(table.unpack(c[2])), c[3]) end)
t.raises("RGB of a fraction", function() return RGB(1.5, 0, 0) end, "_boot.lua:21: number .* has no integer representation", false)

-- The boot script's globals.
t.eq("vand has two fields", (function() local n = 0 for _ in pairs(vand) do n = n + 1 end return n end)(), 2)
t.eq("vand.hotkey.register", type(vand.hotkey.register), "function")
t.eq("vand.input.sendkeys", type(vand.input.sendkeys), "function")
local info = debug.getinfo(printf, "S")
t.eq("the boot functions come from _boot.lua", info.source, "@_boot.lua")
t.eq("printf's first line", info.linedefined, 2)
t.eq("print's lines", debug.getinfo(print, "S").linedefined .. "-" .. debug.getinfo(print, "S").lastlinedefined, "14-18")
t.done()
