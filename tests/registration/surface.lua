-- What the master registration leaves in the globals table and the
-- registry, and the names that a later registration replaces.
local t = require("testing")

-- Names stored twice: the later registration wins.
t.check("select is Winsock's", select ~= nil and debug.getinfo(select, "S").what == "C")
t.eq("select is a wrapper, not Lua's", pcall(select, "#"), true)
t.eq("eAll", eAll, 511)
t.eq("Process", Process, 1)
t.eq("Reserved1", Reserved1, 0)
t.eq("URL_COMPONENTS is WinINet's ANSI type", rawequal(URL_COMPONENTS, URL_COMPONENTSA), true)
t.check("and makes URL_COMPONENTSA values", tostring(URL_COMPONENTS()):find("^%(URL_COMPONENTSA%)") ~= nil)
t.eq("WinHTTP's type stays in the registry", debug.getregistry().URL_COMPONENTS.__name, "URL_COMPONENTS")
for _, name in ipairs({"VK_F", "HTTP_VERSION", "AE_LOCKOUT", "AE_SRVSTATUS", "AE_NETLOGOFF"}) do
  t.eq(name .. " is a type", type(_G[name]) == "table" and getmetatable(_G[name]) ~= nil, true)
end
t.eq("VK_E", VK_E, 69)
t.eq("VK_G", VK_G, 71)
t.eq("CreateMailslot", rawequal(CreateMailslot, CreateMailslotA), true)

-- Members of the small areas that the master registration stores itself.
t.eq("DD_BEEP_DEVICE_NAME", memtostr(DD_BEEP_DEVICE_NAME), "\\Device\\Beep")
t.eq("DD_BEEP_DEVICE_NAME_U", getmetatable(L("")).__tostring(DD_BEEP_DEVICE_NAME_U), "\\Device\\Beep")
t.eq("CLSID_XMLGraphBuilder", memtostr(CLSID_XMLGraphBuilder, 16),
  "\x61\x59\xB0\x1B\xBF\x5F\xD2\x11\xA5\x21\x44\xDF\x07\xC1\x00\x00")
t.each("integer", {
  {"IOCTL_BEEP_SET", IOCTL_BEEP_SET, 65536}, {"BEEP_FREQUENCY_MINIMUM", BEEP_FREQUENCY_MINIMUM, 37},
  {"BEEP_FREQUENCY_MAXIMUM", BEEP_FREQUENCY_MAXIMUM, 32767},
  {"D3DCOMPILE_OPTIMIZATION_LEVEL2", D3DCOMPILE_OPTIMIZATION_LEVEL2, 49152},
  {"D3D_COMPILE_STANDARD_FILE_INCLUDE", D3D_COMPILE_STANDARD_FILE_INCLUDE, 1},
  {"E_SURFACE_CONTENTS_LOST", E_SURFACE_CONTENTS_LOST, 2150301728},
  {"MAX_D3D9ON12_QUEUES", MAX_D3D9ON12_QUEUES, 2}, {"EOC_DeletedObject", EOC_DeletedObject, 2},
  {"USE_ORIGINAL_COLORS", USE_ORIGINAL_COLORS, 2}, {"LicenseKeyAlreadyExists", LicenseKeyAlreadyExists, 4},
  {"CpAicLaunchAdminProcess", CpAicLaunchAdminProcess, 2}, {"DEVICE_AUTHORIZATION_DENIED", DEVICE_AUTHORIZATION_DENIED, 2},
  {"MaxHardwareCounterType", MaxHardwareCounterType, 1}, {"OPERATION_END_DISCARD", OPERATION_END_DISCARD, 1},
}, function(name, c) t.eq(name, c[2], c[3]) end)
t.each("wrapper", {"OperationStart", "Direct3DCreate9On12", "CeipIsOptedIn", "CheckDeveloperLicense",
  "D3D11On12CreateDevice", "MSChapSrvChangePassword2", "ValidateLicenseKeyProtection", "UalStart",
  "OOBEComplete", "CreateDirect3D11DeviceFromDXGIDevice", "PdfCreateRenderer",
  "RtlFlushNonVolatileMemoryRanges", "EnableThreadProfiling", "GetMailslotInfo"},
  function(name, c) t.eq(name, type(_G[c]), "function") end)
local registry = debug.getregistry()
t.callback_types({"PFN_Direct3DCreate9On12", "PFN_D3D11ON12_CREATE_DEVICE", "OOBE_COMPLETED_CALLBACK",
  "PFN_PDF_CREATE_RENDERER", "RegisterAuthoringClientFunctionType"})
t.each("single set-up", {"OPERATION_START_PARAMETERS", "BEEP_SET_PARAMETERS", "D3D9ON12_ARGS",
  "PERCEPTION_STATE_STREAM_TIMESTAMPS", "TrackerHandle", "JET_API_PTR", "HCS_CALLBACK", "CEventSystem",
  "D3D11_RESOURCE_FLAGS", "InkD2DRenderer", "ENCRYPTED_LM_OWF_PASSWORD", "UAL_DATA_BLOB",
  "NOTIFICATION_USER_INPUT_DATA", "PDF_RENDER_PARAMS", "WindowsMediaLibrarySharingServices",
  "NV_MEMORY_RANGE", "PERFORMANCE_DATA"}, function(name, c)
  t.eq(name, type(_G[c]) == "table" and getmetatable(_G[c]).__name, c .. "(type)")
end)
t.eq("a class type has size 1", #CEventSystem, 1)

-- Every global that registration should leave, as the generator lists it
-- (gen/globals.tsv: name, area, kind), against what the table holds. The
-- message names the areas that differ.
local kinds = {
  integer = function(v) return math.type(v) == "integer" end,
  float = function(v) return math.type(v) == "float" end,
  pointer = function(v) return type(v) == "userdata" and getmetatable(v) == nil end,
  ["function"] = function(v) return type(v) == "function" end,
  callback = function(v) return type(v) == "function" end,
  type = function(v) return type(v) == "table" and getmetatable(v) ~= nil end,
}
local listed, wrong, listed_count = {}, {}, 0
local lines = io.lines(os.getenv("VANDREL_TEST_BUILD") .. "\\gen\\globals.tsv")
lines()  -- the header
for line in lines do
  local name, area, kind = line:match("^([^\t]+)\t([^\t]+)\t([^\t]+)$")
  listed[name] = true
  listed_count = listed_count + 1
  if not kinds[kind](rawget(_G, name)) then
    wrong[area] = wrong[area] or {}
    table.insert(wrong[area], name)
  end
end
local areas = {}
for area, names in pairs(wrong) do
  areas[#areas + 1] = area .. " (" .. #names .. ": " .. table.concat(names, " ", 1, math.min(#names, 3)) .. ")"
end
table.sort(areas)
t.eq("every binding global is stored with its kind", table.concat(areas, "; "), "")
t.eq("binding globals", listed_count, 196750)

-- Beside the bindings: the standard libraries, the host's globals, the boot
-- script's and this test's handleerror; nothing else.
local others = {}
for _, name in ipairs({"assert", "collectgarbage", "dofile", "error", "getmetatable", "ipairs", "load",
  "loadfile", "next", "pairs", "pcall", "print", "rawequal", "rawget", "rawlen", "rawset", "require",
  "setmetatable", "tonumber", "tostring", "type", "xpcall", "warn", "_G", "_VERSION", "coroutine",
  "debug", "io", "math", "os", "package", "string", "table", "utf8", "memtostr", "L", "hInstance",
  "hPrevInst", "pCmdLine", "nCmdShow", "printf", "RGB", "vand", "handleerror"}) do
  others[name] = true
end
local extra, missing, globals = {}, {}, 0
for name in pairs(_G) do
  globals = globals + 1
  if not listed[name] and not others[name] then extra[#extra + 1] = tostring(name) end
end
for name in pairs(others) do
  if rawget(_G, name) == nil then missing[#missing + 1] = name end
end
table.sort(extra)
table.sort(missing)
t.eq("no other globals", table.concat(extra, " "), "")
t.eq("none of the others missing", table.concat(missing, " "), "")
t.eq("globals in all", globals, 196750 + 44)

-- The wrappers and callback constructors among them.
local functions, constructors = {}, 0
for name, value in pairs(_G) do
  if type(value) == "function" and listed[name] then
    local meta = registry[name]
    if type(meta) == "table" and next(meta, next(meta)) == nil and meta.__name == name then
      constructors = constructors + 1
    else
      functions[value] = true
    end
  end
end
local wrappers = 0
for _ in pairs(functions) do wrappers = wrappers + 1 end
-- 17,535 wrappers, less Tablet PC's Process, which the constant replaces.
t.eq("distinct wrapper functions", wrappers, 17534)
t.eq("callback constructors", constructors, 2969)
local metatables = 0
for key, value in pairs(registry) do
  if type(key) == "string" and type(value) == "table" and rawget(value, "__name") == key
     and key ~= "FILE*" and key ~= "L" then
    metatables = metatables + 1
  end
end
t.eq("registry metatables", metatables, 18117)
t.eq("the L metatable", registry.L.__name, "L")
t.done()
