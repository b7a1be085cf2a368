-- Result reporting for test scripts: each check writes one line to the file
-- named by VANDREL_TEST_RESULT; done() closes it.
local M = {}

local path = assert(os.getenv("VANDREL_TEST_RESULT"), "VANDREL_TEST_RESULT is not set")
local out = assert(io.open(path, "w"))

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if math.type(v) == "float" then return string.format("%.17g (float)", v) end
  return tostring(v)
end

local function report(ok, name, why)
  if ok then
    out:write("ok ", name, "\n")
  else
    out:write("not ok ", name, ": ", (tostring(why):gsub("\n", " | ")), "\n")
  end
  out:flush()
  return ok
end

function M.check(name, cond, why)
  return report(cond and true or false, name, why or "condition is false")
end

-- Equal values of the same Lua type (and the same number subtype).
function M.eq(name, got, want)
  local same = rawequal(got, want) or (got == want and type(got) == type(want)
    and math.type(got) == math.type(want))
  if got ~= got and want ~= want then same = true end -- NaN
  return report(same, name, "got " .. show(got) .. ", want " .. show(want))
end

-- fn must raise; want is the exact message, or a pattern when plain is false.
function M.raises(name, fn, want, plain)
  local ok, err = pcall(fn)
  if ok then return report(false, name, "no error raised") end
  if want == nil then return report(true, name) end
  local msg = tostring(err)
  local matched
  if plain == false then matched = msg:find(want) ~= nil else matched = msg == want end
  return report(matched, name, "error " .. show(msg) .. ", want " .. show(want))
end

function M.ok(name, fn)
  local ok, err = pcall(fn)
  return report(ok, name, err)
end

-- Runs fn(case) for each case of a table; names are prefix .. case[1], or
-- prefix .. case where a case is a plain value.
function M.each(prefix, cases, fn)
  for _, case in ipairs(cases) do
    fn(prefix .. " " .. tostring(type(case) == "table" and case[1] or case), case)
  end
end

-- Each name is a callback type: its global is its constructor, and its
-- metatable in the registry holds only its __name.
function M.callback_types(names)
  M.each("callback type", names, function(name, type_name)
    M.eq(name, type(_G[type_name]), "function")
    local meta, keys = debug.getregistry()[type_name] or {}, {}
    for k in pairs(meta) do keys[#keys + 1] = k end
    M.eq(name .. " metatable", table.concat(keys, ","), "__name")
    M.eq(name .. " metatable name", meta.__name, type_name)
  end)
end

function M.done()
  out:write("done\n")
  out:close()
end

-- An error escaping the script is a failed check, not a console report.
function handleerror(e)
  report(false, "uncaught error", debug.traceback(tostring(e), 2))
end

return M
