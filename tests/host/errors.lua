-- The error handler with a script-defined handleerror.
local t = require("testing")

local seen, calls = {}, 0
handleerror = function(e) calls = calls + 1; seen[calls] = e end

-- A protected call whose message handler is the host's error handler, as a
-- callback or the script itself would meet it.
local chunk = "if handleerror then handleerror(...) else print('ERROR: '..(...)) os.execute('pause') end"
local handler
for _, v in pairs(debug.getregistry()) do
  if type(v) == "function" and debug.getinfo(v, "S").source == chunk then handler = v end
end
t.check("the error handler is in the registry", handler ~= nil)
local tab = {}
xpcall(function() error(tab) end, handler)
t.eq("handleerror receives the error object", seen[1], tab)
xpcall(function() error("boom") end, handler)
t.check("string messages keep their position", tostring(seen[2]):match("errors.lua:%d+: boom$") ~= nil, seen[2])
xpcall(function() error() end, handler)
t.eq("error without a value", seen[3], nil)
t.eq("three calls", calls, 3)

-- The handler reads handleerror when it runs.
local other = {}
handleerror = function(e) other[#other + 1] = e end
xpcall(function() error("x", 0) end, handler)
t.eq("replaced handleerror", other[1], "x")
t.eq("old handleerror untouched", calls, 3)

-- Finally the script's own uncaught error, which ends the run: handleerror
-- writes the closing line.
handleerror = function(e)
  t.eq("uncaught error reaches handleerror", e == tab, true)
  t.done()
end
error(tab)
