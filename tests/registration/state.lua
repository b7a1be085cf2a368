-- The state that start-up leaves for a script, written to one file whose
-- digest the runner compares with tests/data/startup_state.sha256.
--
-- The dump runs before anything else, before require, and uses locals only:
-- testing.lua defines handleerror and require adds package.loaded.testing.
local written, why
do
  local next, type, rawget, tostring = next, type, rawget, tostring
  local mtype, format, byte, concat, sort = math.type, string.format, string.byte, table.concat, table.sort
  local getmetatable, getinfo = debug.getmetatable, debug.getinfo
  local globals, registry = _ENV, debug.getregistry()
  -- The registry's keys before the dump adds any: the first large buffer
  -- (table.concat below) stores the metatable "_UBOX*" there.
  local at_start = {}
  for k in next, registry do at_start[k] = true end

  -- Values that depend on how and where the process was started, not on
  -- start-up itself: their types stay, their values are left out.
  --   package.path, package.cpath: LUA_PATH and the program's directory;
  --   nCmdShow: the show state given by whoever starts the process.
  local unstable = {}
  unstable[globals] = {nCmdShow = true}
  local pkg = rawget(globals, "package")
  if type(pkg) == "table" then unstable[pkg] = {path = true, cpath = true} end

  local function quote(s)
    if not s:find('[%c"\\\128-\255]') then return '"' .. s .. '"' end
    return '"' .. s:gsub('[%c"\\\128-\255]', function(c) return format("\\%03d", byte(c)) end) .. '"'
  end

  -- Exact, and the same for every NaN and for each zero's sign.
  local function float(v)
    if v ~= v then return "nan" end
    if v == 0 then return 1 / v < 0 and "-0.0" or "0.0" end
    if v == 1 / 0 then return "inf" end
    if v == -1 / 0 then return "-inf" end
    return format("%.17g", v)
  end

  -- How a key shows: names bare, everything else in brackets.
  local key_texts = {}
  local function key_text(k)
    local text = key_texts[k]
    if text then return text end
    local t = type(k)
    if t == "string" then
      text = k:find("^[%a_][%w_]*$") and k or "[" .. quote(k) .. "]"
    elseif t == "number" then
      text = "[" .. (mtype(k) == "integer" and tostring(k) or float(k)) .. "]"
    else
      text = "[" .. tostring(k) .. "]"  -- booleans
    end
    key_texts[k] = text
    return text
  end

  local function path(base, ktext)
    if byte(ktext, 1) == 91 then return base .. ktext end  -- "["
    return base .. "." .. ktext
  end

  -- Tables, functions, userdata and threads have no printable value; each
  -- is named by the first place the walk meets it (registry tables by their
  -- place in the registry), is described there, and later places refer to
  -- that name, so shared values show as shared.
  local names, queue, queued = {}, {}, {}
  names[globals] = "_G"
  names[registry] = "registry"
  for k, v in next, registry do
    if type(v) == "table" and v ~= globals then names[v] = path("registry", key_text(k)) end
  end

  local function enqueue(t)
    if not queued[t] then
      queued[t] = true
      queue[#queue + 1] = t
    end
  end

  local describe

  -- The text of v at base[ktext] (or at the place `at`, when given).
  local function value_text(v, base, ktext, hide, at)
    local t = type(v)
    if t == "number" then
      if hide then return mtype(v) end
      if mtype(v) == "integer" then return "integer " .. tostring(v) end
      return "float " .. float(v)
    elseif t == "string" then
      return hide and "string" or "string " .. quote(v)
    elseif t == "boolean" then
      return hide and "boolean" or (v and "boolean true" or "boolean false")
    end
    local name = names[v]
    if name == nil then
      name = at or path(base, ktext)
      names[v] = name
    elseif t ~= "table" or name ~= (at or path(base, ktext)) then
      if t == "table" then enqueue(v) end
      return t .. " =" .. name
    end
    return describe(v, t, name)
  end

  -- v where it is described: its kind of function, its metatable.
  function describe(v, t, name)
    if t == "function" then
      -- A Lua function by its chunk and parameters; its lines move with
      -- any edit of the chunk.
      local info = getinfo(v, "Su")
      if info.what == "C" then return "function C" end
      return "function Lua " .. info.short_src .. " params " .. info.nparams .. (info.isvararg and " ..." or "")
    elseif t == "table" then
      enqueue(v)
    elseif t ~= "userdata" then
      return t
    end
    local meta = getmetatable(v)
    if meta == nil then return t end
    -- "meta" and the metatable's text less its type, always "table".
    local text = t .. " meta" .. value_text(meta, nil, nil, false, "getmetatable(" .. name .. ")"):sub(6)
    local mname = type(meta) == "table" and rawget(meta, "__name")
    if type(mname) == "string" then text = text .. " " .. quote(mname) end
    return text
  end

  -- Keys in a fixed order: booleans, numbers, then strings (their hash
  -- order changes from run to run, as the state's seed comes from an
  -- address and the time). Other keys have no order without addresses.
  local odd_key
  local function sorted_keys(t, only)
    local bools, nums, strs = {}, {}, {}
    for k in next, t do
      local kt = type(k)
      if only and not only[k] then -- not there at start
      elseif kt == "string" then strs[#strs + 1] = k
      elseif kt == "number" then nums[#nums + 1] = k
      elseif kt == "boolean" then bools[#bools + 1] = k
      else odd_key = odd_key or kt
      end
    end
    sort(strs)  -- in the C locale, which the dump records, by bytes
    sort(nums)
    sort(bools, function(a, b) return not a and b end)
    local keys = bools
    for i = 1, #nums do keys[#keys + 1] = nums[i] end
    for i = 1, #strs do keys[#keys + 1] = strs[i] end
    return keys
  end

  local out, err = io.open(os.getenv("VANDREL_TEST_BUILD") .. "\\startup_state.txt", "wb")
  if not out then
    why = err
  else
    local buf, n = {}, 0
    local function emit(line)
      n = n + 1
      buf[n] = line
      if n >= 4096 then
        out:write(concat(buf, "\n", 1, n), "\n")
        n = 0
      end
    end

    enqueue(globals)
    enqueue(registry)
    emit("start-up state")
    emit("locale " .. quote(os.setlocale()))
    emit("collector " .. (collectgarbage("isrunning") and "running" or "stopped"))
    -- The metatables that values of a type share.
    local samples = {{"nil", nil}, {"boolean", false}, {"number", 0}, {"string", ""},
      {"function", next}, {"thread", coroutine.running()}}
    for i = 1, #samples do
      local meta = getmetatable(samples[i][2])
      if meta ~= nil then
        emit("metatable of " .. samples[i][1] .. ": " ..
          value_text(meta, nil, nil, false, "getmetatable(" .. samples[i][1] .. ")"))
      end
    end
    local i = 1
    while queue[i] do
      local t = queue[i]
      i = i + 1
      local name = names[t]
      local keys = sorted_keys(t, t == registry and at_start)
      emit("")
      emit("== " .. name .. " (" .. #keys .. " keys)")
      local hide = unstable[t]
      for j = 1, #keys do
        local k = keys[j]
        local ktext = key_text(k)
        emit(ktext .. "\t" .. value_text(rawget(t, k), name, ktext, hide and hide[k]))
      end
    end
    out:write(concat(buf, "\n", 1, n), "\n")
    written = out:close()
    if odd_key then written, why = false, "a table has a key of type " .. odd_key .. ", which has no fixed order" end
  end
end

local t = require("testing")
t.check("start-up state written", written, why)
t.done()
