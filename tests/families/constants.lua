-- Constants by kind: integers with the sign of their type, floats, records,
-- texts, and the unsuffixed forms of text-dependent ones.
local t = require("testing")

t.each("integer", {
  {"E_FAIL", E_FAIL, -2147467259}, {"WAIT_FAILED", WAIT_FAILED, 4294967295},
  {"ERROR_EXPECTED_SECTION_NAME", ERROR_EXPECTED_SECTION_NAME, 3758096384},
  {"ERROR_UNRECOVERABLE_STACK_OVERFLOW", ERROR_UNRECOVERABLE_STACK_OVERFLOW, 3758097152},
  {"EXCEPTION_SPAPI_UNRECOVERABLE_STACK_OVERFLOW", EXCEPTION_SPAPI_UNRECOVERABLE_STACK_OVERFLOW, -536870144},
  {"ERROR_NDIS_INDICATION_REQUIRED", ERROR_NDIS_INDICATION_REQUIRED, 3407873},
  {"ERROR_HV_PENDING_PAGE_REQUESTS", ERROR_HV_PENDING_PAGE_REQUESTS, 3473497},
  {"ERROR_ITERATED_DATA_EXCEEDS_64k", ERROR_ITERATED_DATA_EXCEEDS_64k, 194},
  {"STATUS_ACCESS_VIOLATION", STATUS_ACCESS_VIOLATION, -1073741819},
  {"VARIANT_TRUE", VARIANT_TRUE, -1}, {"INSTALLSTATE_UNKNOWN", INSTALLSTATE_UNKNOWN, -1},
  {"CW_USEDEFAULT", CW_USEDEFAULT, -2147483648}, {"GENERIC_READ", GENERIC_READ, 2147483648},
  {"STD_OUTPUT_HANDLE", STD_OUTPUT_HANDLE, 4294967285},
  {"XACT_E_FIRST", XACT_E_FIRST, 2147799040}, {"XACT_E_ABORTED", XACT_E_ABORTED, -2147168231},
  {"E_SURFACE_CONTENTS_LOST", E_SURFACE_CONTENTS_LOST, 2150301728},
  {"ES_E_INVALID_RESPONSE", ES_E_INVALID_RESPONSE, 3221488128},
  {"MF_INVALID_PRESENTATION_TIME", MF_INVALID_PRESENTATION_TIME, math.mininteger},
  {"MAXLSN", MAXLSN, math.maxinteger},
  {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE, -1}, {"HWND_MESSAGE", HWND_MESSAGE, -3},
  {"HWND_BROADCAST", HWND_BROADCAST, 65535}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, -2147483646},
  {"TVI_ROOT", TVI_ROOT, -65536},
  {"DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, -4},
  {"IDC_ARROW", IDC_ARROW, 32512}, {"IDI_APPLICATION", IDI_APPLICATION, 32512},
  {"NO_ERROR", NO_ERROR, 0}, {"ERROR_ALREADY_EXISTS", ERROR_ALREADY_EXISTS, 183},
  {"WAIT_ABANDONED_0", WAIT_ABANDONED_0, 128}, {"WAIT_IO_COMPLETION", WAIT_IO_COMPLETION, 192},
  {"DNS_ERROR_MASK", DNS_ERROR_MASK, 9000}, {"TTM_ADDTOOLA", TTM_ADDTOOLA, 1028},
  {"TTM_ADDTOOL is the wide form", TTM_ADDTOOL, 1074}, {"TTM_ADDTOOLW", TTM_ADDTOOLW, 1074},
}, function(name, c) t.eq(name, c[2], c[3]) end)
t.eq("integers are of the integer subtype", math.type(E_FAIL), "integer")

t.each("float", {
  {"D2D1_DEFAULT_FLATTENING_TOLERANCE", D2D1_DEFAULT_FLATTENING_TOLERANCE, 0.25},
  {"D3D11_FLOAT16_FUSED_TOLERANCE_IN_ULP", D3D11_FLOAT16_FUSED_TOLERANCE_IN_ULP, 0.6},
  {"D3D11_SPEC_VERSION", D3D11_SPEC_VERSION, 1.07},
  {"a FLOAT constant widened exactly", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_DELTA, 0.0010000000474974513},
}, function(name, c) t.eq(name, c[2], c[3]) end)

local function hex(p, n)
  return (memtostr(p, n):gsub(".", function(ch) return string.format("%02X", ch:byte()) end))
end
t.each("record", {
  {"GUID", CLSID_IITPropList, 16, "AEDA6246" .. "93D3" .. "D011" .. "9A5600C04FB68BF7"},
  {"property key", DEVPKEY_Device_DeviceDesc, 20, "4E255CA4" .. "1CDF" .. "FD4E" .. "802067D146A850E0" .. "02000000"},
  {"SID authority", SECURITY_NT_AUTHORITY, 6, "000000000005"},
  {"zero record", CONDITION_VARIABLE_INIT, 8, string.rep("00", 8)},
  {"zero property key", PKEY_Null, 20, string.rep("00", 20)},
  {"byte table", U8_LEAD3_T1_BITS, 16, nil},
}, function(name, c)
  t.eq(name .. " is a light userdata", type(c[2]), "userdata")
  if c[4] then t.eq(name .. " bytes", hex(c[2], c[3]), c[4]) end
end)
t.check("records are never shared", rawequal(GUID_DEVCLASS_BATTERY, GUID_DEVICE_BATTERY) == false
  and memtostr(GUID_DEVCLASS_BATTERY, 16) == memtostr(GUID_DEVICE_BATTERY, 16))

local wide = getmetatable(L("")).__tostring
t.eq("a wide text", wide(WC_BUTTONW), "Button")
t.eq("the unsuffixed text is the wide form itself", rawequal(WC_BUTTON, WC_BUTTONW), true)
t.eq("the ANSI form", memtostr(WC_BUTTONA), "Button")
t.eq("a wide text outside ASCII", wide(wszGRAVE), "\u{300}")
t.eq("SECURITY_ENTRYPOINT_ANSI is wide", wide(SECURITY_ENTRYPOINT_ANSI), "InitSecurityInterfaceW")
t.eq("SECURITY_ENTRYPOINT_ANSIA is ANSI", memtostr(SECURITY_ENTRYPOINT_ANSIA), "InitSecurityInterfaceA")
t.eq("SECURITY_ENTRYPOINT_ANSIW is ANSI too", memtostr(SECURITY_ENTRYPOINT_ANSIW), "InitSecurityInterfaceW")
t.eq("an ANSI text ends with one NUL", memtostr(DD_BEEP_DEVICE_NAME, 13), "\\Device\\Beep\0")

-- Scoped enumerations keep their short member names free.
t.eq("scoped member", win32_media_audio_Network, 5)
t.eq("no bare None", None, nil)
t.done()
