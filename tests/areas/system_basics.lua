-- System basics: console, memory, library loading, environment, process
-- status, kernel structures, registry, I/O, pipes, mailslots, non-volatile
-- memory, time and system information.
local t = require("testing")

local function addr(v) return tonumber(tostring(v):match("(%x+)$"), 16) end
local function utf16(s) return (s:gsub(".", "%0\0")) .. "\0\0" end

t.each("size of", {
  {"COORD", COORD, 4}, {"SMALL_RECT", SMALL_RECT, 8}, {"KEY_EVENT_RECORD", KEY_EVENT_RECORD, 16},
  {"INPUT_RECORD", INPUT_RECORD, 20}, {"CHAR_INFO", CHAR_INFO, 4},
  {"CONSOLE_SCREEN_BUFFER_INFO", CONSOLE_SCREEN_BUFFER_INFO, 22},
  {"CONSOLE_SCREEN_BUFFER_INFOEX", CONSOLE_SCREEN_BUFFER_INFOEX, 96}, {"CONSOLE_FONT_INFOEX", CONSOLE_FONT_INFOEX, 84},
  {"CONSOLE_CARET_INFO", CONSOLE_CARET_INFO, 24}, {"CONSOLEENDTASK", CONSOLEENDTASK, 24}, {"HPCON", HPCON, 8},
  {"PROCESS_HEAP_ENTRY", PROCESS_HEAP_ENTRY, 40}, {"HEAP_SUMMARY", HEAP_SUMMARY, 40},
  {"WIN32_MEMORY_PARTITION_INFORMATION", WIN32_MEMORY_PARTITION_INFORMATION, 240},
  {"MEMORY_BASIC_INFORMATION", MEMORY_BASIC_INFORMATION, 48}, {"MEMORY_BASIC_INFORMATION32", MEMORY_BASIC_INFORMATION32, 28},
  {"MEMORY_BASIC_INFORMATION64", MEMORY_BASIC_INFORMATION64, 48}, {"MEM_EXTENDED_PARAMETER", MEM_EXTENDED_PARAMETER, 16},
  {"MEMORY_MAPPED_VIEW_ADDRESS", MEMORY_MAPPED_VIEW_ADDRESS, 8}, {"AtlThunkData_t", AtlThunkData_t, 8},
  {"ENUMUILANG", ENUMUILANG, 16}, {"REDIRECTION_FUNCTION_DESCRIPTOR", REDIRECTION_FUNCTION_DESCRIPTOR, 24},
  {"REDIRECTION_DESCRIPTOR", REDIRECTION_DESCRIPTOR, 16},
  {"ENCLAVE_IDENTITY", ENCLAVE_IDENTITY, 152}, {"VBS_ENCLAVE_REPORT", VBS_ENCLAVE_REPORT, 224},
  {"VBS_ENCLAVE_REPORT_MODULE", VBS_ENCLAVE_REPORT_MODULE, 110}, {"ENCLAVE_INFORMATION", ENCLAVE_INFORMATION, 176},
  {"VBS_BASIC_ENCLAVE_SYSCALL_PAGE", VBS_BASIC_ENCLAVE_SYSCALL_PAGE, 104},
  {"MODULEINFO", MODULEINFO, 24}, {"PSAPI_WORKING_SET_BLOCK", PSAPI_WORKING_SET_BLOCK, 8},
  {"PSAPI_WORKING_SET_EX_BLOCK", PSAPI_WORKING_SET_EX_BLOCK, 8}, {"PSAPI_WORKING_SET_INFORMATION", PSAPI_WORKING_SET_INFORMATION, 16},
  {"PROCESS_MEMORY_COUNTERS", PROCESS_MEMORY_COUNTERS, 72}, {"PROCESS_MEMORY_COUNTERS_EX2", PROCESS_MEMORY_COUNTERS_EX2, 96},
  {"PERFORMANCE_INFORMATION", PERFORMANCE_INFORMATION, 104},
  {"SLIST_ENTRY", SLIST_ENTRY, 8}, {"SLIST_HEADER", SLIST_HEADER, 16}, {"RTL_BALANCED_NODE", RTL_BALANCED_NODE, 24},
  {"OBJECTID", OBJECTID, 20}, {"NT_TIB", NT_TIB, 56}, {"FLOATING_SAVE_AREA", FLOATING_SAVE_AREA, 112},
  {"PROCESSOR_NUMBER", PROCESSOR_NUMBER, 4}, {"SINGLE_LIST_ENTRY32", SINGLE_LIST_ENTRY32, 4},
  {"WNF_STATE_NAME", WNF_STATE_NAME, 8}, {"QUAD", QUAD, 8},
  {"val_context", val_context, 24}, {"PVALUEA", PVALUEA, 32}, {"PVALUEW", PVALUEW, 32},
  {"REG_PROVIDER", REG_PROVIDER, 48}, {"VALENTA", VALENTA, 32}, {"DSKTLSYSTEMTIME", DSKTLSYSTEMTIME, 18}, {"HKEY", HKEY, 8},
  {"OVERLAPPED", OVERLAPPED, 32}, {"OVERLAPPED_ENTRY", OVERLAPPED_ENTRY, 32}, {"IO_STATUS_BLOCK", IO_STATUS_BLOCK, 16},
  {"NV_MEMORY_RANGE", NV_MEMORY_RANGE, 16},
  {"TIME_ZONE_INFORMATION", TIME_ZONE_INFORMATION, 172}, {"DYNAMIC_TIME_ZONE_INFORMATION", DYNAMIC_TIME_ZONE_INFORMATION, 432},
  {"GROUP_AFFINITY", GROUP_AFFINITY, 16}, {"SYSTEM_INFO", SYSTEM_INFO, 48}, {"MEMORYSTATUSEX", MEMORYSTATUSEX, 64},
  {"SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX", SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, 80},
  {"SYSTEM_CPU_SET_INFORMATION", SYSTEM_CPU_SET_INFORMATION, 32},
  {"SYSTEM_POOL_ZEROING_INFORMATION", SYSTEM_POOL_ZEROING_INFORMATION, 1},
  {"SYSTEM_SUPPORTED_PROCESSOR_ARCHITECTURES_INFORMATION", SYSTEM_SUPPORTED_PROCESSOR_ARCHITECTURES_INFORMATION, 4},
  {"OSVERSIONINFOA", OSVERSIONINFOA, 148}, {"OSVERSIONINFOW", OSVERSIONINFOW, 276}, {"OSVERSIONINFOEXA", OSVERSIONINFOEXA, 156},
  {"OSVERSIONINFOEXW", OSVERSIONINFOEXW, 284}, {"MEMORYSTATUS", MEMORYSTATUS, 56},
}, function(name, c) t.eq(name, #c[2], c[3]) end)

t.each("stride of", {
  {"COORD", COORD, 4}, {"PROCESS_HEAP_ENTRY", PROCESS_HEAP_ENTRY, 40}, {"SLIST_ENTRY", SLIST_ENTRY, 8},
  {"VBS_ENCLAVE_REPORT_MODULE", VBS_ENCLAVE_REPORT_MODULE, 110}, {"DSKTLSYSTEMTIME", DSKTLSYSTEMTIME, 18},
  {"NV_MEMORY_RANGE", NV_MEMORY_RANGE, 16}, {"DYNAMIC_TIME_ZONE_INFORMATION", DYNAMIC_TIME_ZONE_INFORMATION, 432},
  {"REDIRECTION_FUNCTION_DESCRIPTOR", REDIRECTION_FUNCTION_DESCRIPTOR, 24},
}, function(name, c)
  local v = c[2](3)
  t.eq(name, addr(v[2]) - addr(v), 2 * c[3])
end)

t.each("constant", {
  {"STD_INPUT_HANDLE", STD_INPUT_HANDLE, 4294967286}, {"STD_OUTPUT_HANDLE", STD_OUTPUT_HANDLE, 4294967285},
  {"STD_ERROR_HANDLE", STD_ERROR_HANDLE, 4294967284}, {"ATTACH_PARENT_PROCESS", ATTACH_PARENT_PROCESS, 4294967295},
  {"CTRL_C_EVENT", CTRL_C_EVENT, 0}, {"CTRL_SHUTDOWN_EVENT", CTRL_SHUTDOWN_EVENT, 6}, {"NLS_ALPHANUMERIC", NLS_ALPHANUMERIC, 0},
  {"NLS_IME_DISABLE", NLS_IME_DISABLE, 1 << 29}, {"Reserved1", Reserved1, 0}, {"ConsoleEndTask", ConsoleEndTask, 7},
  {"COMMON_LVB_SBCSDBCS", COMMON_LVB_SBCSDBCS, 768}, {"COMMON_LVB_UNDERSCORE", COMMON_LVB_UNDERSCORE, 32768},
  {"CONSOLE_FULLSCREEN", CONSOLE_FULLSCREEN, 1}, {"CONSOLE_FULLSCREEN_MODE", CONSOLE_FULLSCREEN_MODE, 1},
  {"ENABLE_VIRTUAL_TERMINAL_INPUT", ENABLE_VIRTUAL_TERMINAL_INPUT, 512},
  {"FILE_MAP_RESERVE", FILE_MAP_RESERVE, 2147483648}, {"SEC_LARGE_PAGES", SEC_LARGE_PAGES, 2147483648},
  {"FILE_MAP_ALL_ACCESS", FILE_MAP_ALL_ACCESS, 983071}, {"FILE_MAP_EXECUTE", FILE_MAP_EXECUTE, 32},
  {"PAGE_ENCLAVE_MASK", PAGE_ENCLAVE_MASK, PAGE_ENCLAVE_DECOMMIT}, {"SEC_IMAGE_NO_EXECUTE", SEC_IMAGE_NO_EXECUTE, 285212672},
  {"MEM_REPLACE_PLACEHOLDER", MEM_REPLACE_PLACEHOLDER, MEM_DECOMMIT}, {"LHND", LHND, 66}, {"NONZEROLPTR", NONZEROLPTR, 0},
  {"HEAP_TAG_SHIFT", HEAP_TAG_SHIFT, 18}, {"HeapTag", HeapTag, 7},
  {"LOAD_LIBRARY_OS_INTEGRITY_CONTINUITY", LOAD_LIBRARY_OS_INTEGRITY_CONTINUITY, 32768},
  {"ENCLAVE_REPORT_DATA_LENGTH", ENCLAVE_REPORT_DATA_LENGTH, 64},
  {"ENCLAVE_IDENTITY_POLICY_SEAL_SAME_AUTHOR", ENCLAVE_IDENTITY_POLICY_SEAL_SAME_AUTHOR, 5},
  {"LIST_MODULES_ALL", LIST_MODULES_ALL, 3}, {"PSAPI_VERSION", PSAPI_VERSION, 2},
  {"MAXULONG", MAXULONG, 4294967295}, {"MAXUSHORT", MAXUSHORT, 65535}, {"MAXUCHAR", MAXUCHAR, 255},
  {"ExceptionCollidedUnwind", ExceptionCollidedUnwind, 3}, {"MaxSuiteType", MaxSuiteType, 18},
  {"NMPWAIT_WAIT_FOREVER", NMPWAIT_WAIT_FOREVER, 4294967295}, {"PIPE_UNLIMITED_INSTANCES", PIPE_UNLIMITED_INSTANCES, 255},
  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, -2147483648}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER, -2147483647},
  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, -2147483646}, {"HKEY_PERFORMANCE_TEXT", HKEY_PERFORMANCE_TEXT, -2147483568},
  {"HKEY_CURRENT_USER_LOCAL_SETTINGS", HKEY_CURRENT_USER_LOCAL_SETTINGS, -2147483641},
  {"REGDF_NOTVERIFIED", REGDF_NOTVERIFIED, 2147483648}, {"RRF_ZEROONFAILURE", RRF_ZEROONFAILURE, 536870912},
  {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, 983103}, {"KEY_READ", KEY_READ, KEY_EXECUTE}, {"KEY_WOW64_32KEY", KEY_WOW64_32KEY, 512},
  {"REG_DWORD", REG_DWORD, REG_DWORD_LITTLE_ENDIAN}, {"REG_QWORD_LITTLE_ENDIAN", REG_QWORD_LITTLE_ENDIAN, 11},
  {"REGSTR_MAX_VALUE_LENGTH", REGSTR_MAX_VALUE_LENGTH, 256}, {"REGSTR_VAL_MAX_HCID_LEN", REGSTR_VAL_MAX_HCID_LEN, 1024},
  {"AGP_FLAG_SPECIAL_TARGET", AGP_FLAG_SPECIAL_TARGET, 1048575},
  {"TIME_ZONE_ID_INVALID", TIME_ZONE_ID_INVALID, 4294967295}, {"TSF_SignatureAuthenticated", TSF_SignatureAuthenticated, 8},
  {"OSVERSION_MASK", OSVERSION_MASK, 4294901760}, {"NTDDI_WINXPSP2", NTDDI_WINXPSP2, 83952128},
  {"NTDDI_VISTA", NTDDI_VISTA, NTDDI_LONGHORN}, {"NTDDI_WIN10_NI", NTDDI_WIN10_NI, 167772172},
  {"_WIN32_WINNT_WIN7", _WIN32_WINNT_WIN7, 1537}, {"_WIN32_IE_IE55", _WIN32_IE_IE55, 1360},
  {"DEVICEFAMILYINFOENUM_MAX", DEVICEFAMILYINFOENUM_MAX, DEVICEFAMILYINFOENUM_WINDOWS_CORE_HEADLESS},
  {"DEVICEFAMILYDEVICEFORM_MAX", DEVICEFAMILYDEVICEFORM_MAX, 45}, {"RelationAll", RelationAll, 65535},
  {"PROCESSOR_ARCHITECTURE_UNKNOWN", PROCESSOR_ARCHITECTURE_UNKNOWN, 65535},
  {"PROCESSOR_ARCHITECTURE_AMD64", PROCESSOR_ARCHITECTURE_AMD64, 9}, {"ACPI", ACPI, 1094930505}, {"RSMB", RSMB, 1381190978},
  {"IMAGE_FILE_MACHINE_AXP64", IMAGE_FILE_MACHINE_AXP64, IMAGE_FILE_MACHINE_ALPHA64}, {"IMAGE_FILE_MACHINE_CEE", IMAGE_FILE_MACHINE_CEE, 49390},
  {"PRODUCT_STANDARD_SERVER_CORE_", PRODUCT_STANDARD_SERVER_CORE_, 13}, {"PRODUCT_PRO_WORKSTATION_N", PRODUCT_PRO_WORKSTATION_N, 162},
  {"GlobalDataIdQpcBias", GlobalDataIdQpcBias, 19}, {"DEPTotalPolicyCount", DEPTotalPolicyCount, 4},
  {"service pack of NTDDI_WINXPSP2", (NTDDI_WINXPSP2 & SPVERSION_MASK) >> 8, 2},
}, function(name, c) t.eq(name, c[2], c[3]) end)

t.each("text constant", {
  {"REGSTR_PATH_RUN", REGSTR_PATH_RUN, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
  {"REGSTR_KEY_CLASS", REGSTR_KEY_CLASS, "Class"}, {"REG_KEY_INSTDEV", REG_KEY_INSTDEV, "Installed"},
  {"REGSTR_VAL_ROOT_DEVNODE", REGSTR_VAL_ROOT_DEVNODE, "HTREE\\ROOT\\0"},
  {"REGSTR_VAL_JOYNCONFIG", REGSTR_VAL_JOYNCONFIG, "Joystick%dConfiguration"},
  {"wszW32TimeRegValueEnabled", wszW32TimeRegValueEnabled, "Enabled"},
  {"wszW32TimeRegKeyTimeProviders", wszW32TimeRegKeyTimeProviders, "System\\CurrentControlSet\\Services\\W32Time\\TimeProviders"},
}, function(name, c)
  t.eq(name .. " is light userdata", type(c[2]), "userdata")
  t.eq(name, memtostr(c[2], 2 * #c[3] + 2), utf16(c[3]))
end)

t.each("alias", {
  {"WriteConsole", WriteConsole, WriteConsoleA}, {"ReadConsoleInput", ReadConsoleInput, ReadConsoleInputA},
  {"GetConsoleCommandHistory", GetConsoleCommandHistory, GetConsoleCommandHistoryA},
  {"CreateFileMapping", CreateFileMapping, CreateFileMappingA}, {"IsBadStringPtr", IsBadStringPtr, IsBadStringPtrA},
  {"LoadLibrary", LoadLibrary, LoadLibraryA}, {"FindResource", FindResource, FindResourceA},
  {"EnumResourceNames", EnumResourceNames, EnumResourceNamesA}, {"GetCommandLine", GetCommandLine, GetCommandLineA},
  {"LoadEnclaveImage", LoadEnclaveImage, LoadEnclaveImageA}, {"GetModuleBaseName", GetModuleBaseName, GetModuleBaseNameA},
  {"K32GetModuleBaseName", K32GetModuleBaseName, K32GetModuleBaseNameA}, {"EnumPageFiles", EnumPageFiles, EnumPageFilesA},
  {"GetMappedFileName", GetMappedFileName, GetMappedFileNameA}, {"CreateNamedPipe", CreateNamedPipe, CreateNamedPipeA},
  {"CreateMailslot", CreateMailslot, CreateMailslotA}, {"RegOpenKeyEx", RegOpenKeyEx, RegOpenKeyExA},
  {"RegConnectRegistryEx", RegConnectRegistryEx, RegConnectRegistryExA}, {"GetSystemDirectory", GetSystemDirectory, GetSystemDirectoryA},
  {"VerifyVersionInfo", VerifyVersionInfo, VerifyVersionInfoA},
  {"PVALUE", PVALUE, PVALUEA}, {"VALENT", VALENT, VALENTA}, {"OSVERSIONINFO", OSVERSIONINFO, OSVERSIONINFOA},
  {"OSVERSIONINFOEX", OSVERSIONINFOEX, OSVERSIONINFOEXA},
}, function(name, c) t.check(name, rawequal(c[2], c[3]), "not the same value") end)
t.check("psapi and kernel32 forms are separate wrappers", GetModuleBaseNameA ~= K32GetModuleBaseNameA)
t.each("no global", {
  {"PENUM_PAGE_FILE_CALLBACK"}, {"ENUMRESNAMEPROC"}, {"PGET_MODULE_HANDLE_EX"}, {"GetRegistryValueWithFallback"},
  {"DnsHostnameToComputerNameEx"}, {"SetComputerNameEx2"}, {"PGET_SYSTEM_WOW64_DIRECTORY"}, {"PVALUEW_"},
}, function(name, c) t.eq(name, _G[c[1]], nil) end)

t.callback_types({
  "PHANDLER_ROUTINE", "PBAD_MEMORY_CALLBACK_ROUTINE", "PSECURE_MEMORY_CACHE_CALLBACK", "ENUMRESLANGPROCA",
  "ENUMRESNAMEPROCW", "PGET_MODULE_HANDLE_EXA", "VBS_BASIC_ENCLAVE_BASIC_CALL_COMMIT_PAGES",
  "PENUM_PAGE_FILE_CALLBACKW", "EXCEPTION_ROUTINE", "PQUERYHANDLER", "LPOVERLAPPED_COMPLETION_ROUTINE",
  "PIO_APC_ROUTINE", "PGET_SYSTEM_WOW64_DIRECTORY_A",
})

-- Integer, float and pointer fields.
t.each("field", {
  {"COORD.X is signed", COORD, "X", 65535, -1},
  {"CHAR_INFO.Attributes is unsigned", CHAR_INFO, "Attributes", -1, 65535},
  {"KEY_EVENT_RECORD.bKeyDown is an integer", KEY_EVENT_RECORD, "bKeyDown", true, 0},
  {"CONSOLE_CURSOR_INFO.bVisible is signed", CONSOLE_CURSOR_INFO, "bVisible", 4294967295, -1},
  {"CONSOLEWINDOWOWNER.ProcessId is unsigned", CONSOLEWINDOWOWNER, "ProcessId", -1, 4294967295},
  {"PROCESS_HEAP_ENTRY.wFlags keeps 16 bits", PROCESS_HEAP_ENTRY, "wFlags", 65537, 1},
  {"HEAP_SUMMARY.cbAllocated keeps 64 bits", HEAP_SUMMARY, "cbAllocated", -1, -1},
  {"MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE.Type is signed", MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE, "Type", 4294967295, -1},
  {"MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE.Reserved is unsigned", MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE, "Reserved", -1, 4294967295},
  {"MEMORY_BASIC_INFORMATION64.BaseAddress is an integer", MEMORY_BASIC_INFORMATION64, "BaseAddress", -1, -1},
  {"MEMORY_BASIC_INFORMATION32.BaseAddress is unsigned", MEMORY_BASIC_INFORMATION32, "BaseAddress", -1, 4294967295},
  {"ENUMUILANG.NumOfEnumUILang is unsigned", ENUMUILANG, "NumOfEnumUILang", -1, 4294967295},
  {"ENCLAVE_INFORMATION.Size keeps 64 bits", ENCLAVE_INFORMATION, "Size", 1 << 40, 1 << 40},
  {"PROCESSOR_NUMBER.Number keeps 8 bits", PROCESSOR_NUMBER, "Number", 300, 44},
  {"LIST_ENTRY64.Flink keeps 64 bits", LIST_ENTRY64, "Flink", -1, -1},
  {"STRING32.Buffer is unsigned", STRING32, "Buffer", -1, 4294967295},
  {"val_context.valuelen is signed", val_context, "valuelen", -1, -1},
  {"PVALUEA.pv_valuelen is signed", PVALUEA, "pv_valuelen", -1, -1},
  {"VALENTA.ve_valuelen is unsigned", VALENTA, "ve_valuelen", -1, 4294967295},
  {"VALENTA.ve_valueptr is an integer", VALENTA, "ve_valueptr", 1 << 40, 1 << 40},
  {"IO_STATUS_BLOCK.Status is signed", IO_STATUS_BLOCK, "Status", 3221225473, -1073741823},
  {"OVERLAPPED_ENTRY.lpCompletionKey keeps 64 bits", OVERLAPPED_ENTRY, "lpCompletionKey", -1, -1},
  {"NV_MEMORY_RANGE.Length keeps 64 bits", NV_MEMORY_RANGE, "Length", 4096, 4096},
  {"TIME_ZONE_INFORMATION.Bias is signed", TIME_ZONE_INFORMATION, "Bias", (1 << 32) - 60, -60},
  {"DYNAMIC_TIME_ZONE_INFORMATION.DynamicDaylightTimeDisabled keeps 8 bits", DYNAMIC_TIME_ZONE_INFORMATION,
    "DynamicDaylightTimeDisabled", 257, 1},
  {"DynamicDaylightTimeDisabled takes true as 0", DYNAMIC_TIME_ZONE_INFORMATION, "DynamicDaylightTimeDisabled", true, 0},
  {"MEMORYSTATUSEX.ullTotalPhys keeps 64 bits", MEMORYSTATUSEX, "ullTotalPhys", -1, -1},
  {"MEMORYSTATUSEX.dwLength keeps 32 bits", MEMORYSTATUSEX, "dwLength", 4294967296, 0},
  {"SYSTEM_POOL_ZEROING_INFORMATION takes true as 0", SYSTEM_POOL_ZEROING_INFORMATION, "PoolZeroingSupportPresent", true, 0},
  {"OSVERSIONINFOEXA.wProductType keeps 8 bits", OSVERSIONINFOEXA, "wProductType", 258, 2},
  {"QUAD.DoNotUseThisField is a double", QUAD, "DoNotUseThisField", 3, 3.0},
}, function(name, c)
  local v = c[2](1)
  v[c[3]] = c[4]
  t.eq(name, v[c[3]], c[5])
end)

-- Console records.
local ci = CHAR_INFO(1)
ci.Char_UnicodeChar = 0xFFFD
t.check("a code unit from 0x8000 up reads negative", ci.Char_UnicodeChar == -3 and ci.Char_AsciiChar == -3)
ci.Char_AsciiChar = 65
t.eq("the ANSI character is the low byte", ci.Char_UnicodeChar, -191)
local rec = INPUT_RECORD(1)
t.eq("Event_KeyEvent lies at byte 4", addr(rec.Event_KeyEvent) - addr(rec), 4)
t.eq("Event_KeyEvent is a KEY_EVENT_RECORD", getmetatable(rec.Event_KeyEvent), KEY_EVENT_RECORD)
t.eq("the Event union has no key", rec.Event, nil)
local csbi = CONSOLE_SCREEN_BUFFER_INFOEX(1)
t.eq("srWindow lies at byte 14", addr(csbi.srWindow) - addr(csbi), 14)
t.eq("no key reaches the colour table", csbi.ColorTable, nil)
t.eq("no key reaches the face name", CONSOLE_FONT_INFOEX(1).FaceName, nil)
local pc = HPCON(1)
t.eq("an HPCON element is an integer", pc[0], 0)
pc[0] = 5
t.eq("HPCON stores integers", ~pc, 5)
t.check("CONSOLE_CARET_INFO shares __newindex with SHELLHOOKINFO", rawequal(CONSOLE_CARET_INFO.__newindex, SHELLHOOKINFO.__newindex))
t.eq("SMALL_RECT fields are signed", (function() local r = SMALL_RECT(1); r.Bottom = 40000; return r.Bottom end)(), -25536)

-- Memory records.
local phe = PROCESS_HEAP_ENTRY(1)
phe.Region_dwCommittedSize = 5
t.eq("Block_hMem overlays Region_dwCommittedSize", addr(phe.Block_hMem), 5)
local region = WIN32_MEMORY_REGION_INFORMATION(1)
region.MappedImage = 1
t.eq("MappedImage is bit 2 of Flags", region.Flags, 4)
region.Reserved = 1
t.eq("Reserved starts at bit 6", region.Flags, 68)
region.Private = 3
t.eq("Private keeps one bit", region.Flags, 69)
region.Flags = 4294967295
t.check("bitfields of an all-ones word", region.Reserved == 67108863 and region.MappedPhysical == 1)
local mep = MEM_EXTENDED_PARAMETER(1)
mep.Type = 511
t.check("Type keeps 8 bits", mep.Type == 255 and mep.Reserved == 0)
mep.Type = 3
mep.Reserved = 1
t.eq("Type and Reserved share the first word", memtostr(mep, 2), "\3\1")
mep.Size = 4096
t.check("the parameter union", addr(mep.Pointer) == 4096 and mep.ULong == 4096 and mep.ULong64 == 4096)
t.eq("MEMORY_BASIC_INFORMATION.BaseAddress is a pointer", type(MEMORY_BASIC_INFORMATION(1).BaseAddress), "userdata")
t.eq("only MEMORY_BASIC_INFORMATION64 has __alignment1", MEMORY_BASIC_INFORMATION(1).__alignment1, nil)
local view = MEMORY_MAPPED_VIEW_ADDRESS(1)
view[0] = 4096
t.eq("an integer view address stores NULL", addr(~view), 0)
local thunk = AtlThunkData_t(1)
thunk[0] = -7
t.eq("AtlThunkData_t holds integers", thunk[0], -7)
t.check("MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE shares __newindex with HARDWARE_COUNTER_DATA",
  rawequal(MEMORY_PARTITION_DEDICATED_MEMORY_ATTRIBUTE.__newindex, HARDWARE_COUNTER_DATA.__newindex))

-- Kernel structures.
local q = QUAD(1)
q.DoNotUseThisField = 1.5
t.eq("the same 8 bytes as an integer", q.UseThisFieldToCopy, 4609434218613702656)
t.eq("and as a double", q.DoNotUseThisField, 1.5)
local node = RTL_BALANCED_NODE(1)
node.ParentValue = 5
t.check("Red and Balance start at bit 0 of ParentValue", node.Red == 1 and node.Balance == 1,
  "Red " .. tostring(node.Red) .. ", Balance " .. tostring(node.Balance))
node.Balance = 2
t.check("storing Balance replaces bits 0 and 1 only", node.ParentValue == 6 and node.Red == 0,
  "ParentValue " .. tostring(node.ParentValue) .. ", Red " .. tostring(node.Red))
local sh = SLIST_HEADER(1)
sh.HeaderX64_Reserved = 5
sh.HeaderX64_NextEntry = 18
t.eq("NextEntry lies above the 4 reserved bits", sh.Region, 293)
sh.HeaderX64_Reserved = 31
t.check("Reserved keeps 4 bits", sh.HeaderX64_Reserved == 15 and sh.HeaderX64_NextEntry == 18)
sh.Alignment = 0x123456789
t.eq("Depth is the low 16 bits of Alignment", sh.HeaderX64_Depth, 0x6789)
local tib = NT_TIB(1)
tib.FiberData = -1
tib.Version = 5
t.eq("Version is the low half of FiberData", memtostr(tib, 40):sub(33, 40), "\5\0\0\0\xFF\xFF\xFF\xFF")
local err = EXCEPTION_REGISTRATION_RECORD(1)
local handler = EXCEPTION_ROUTINE(function() return ExceptionContinueSearch end)
local slot = MEMORY_MAPPED_VIEW_ADDRESS(1)
slot[0] = handler
err.Handler = handler
t.check("Handler stores the thunk", err.Handler == slot[0] and addr(err.Handler) ~= 0)
err.Handler = 99
t.eq("an integer stores NULL in Handler", addr(err.Handler), 0)
t.eq("Next is a typed reference", getmetatable(err.Next), EXCEPTION_REGISTRATION_RECORD)
t.raises("a NULL Next cannot be followed", function() return err.Next.Handler end, "null dereference attempted", false)
t.eq("WNF_STATE_NAME has no fields", WNF_STATE_NAME(1).Data, nil)
t.eq("its global has no field functions", getmetatable(WNF_STATE_NAME.get_Data), WNF_STATE_NAME)
local oid = OBJECTID(1)
t.eq("Lineage has no metatable", getmetatable(oid.Lineage), nil)
local other = OBJECTID(1)
other.Lineage = GUID_IO_VOLUME_MOUNT
oid.Lineage = other.Lineage
t.eq("Lineage copies 16 bytes", memtostr(oid, 16), memtostr(GUID_IO_VOLUME_MOUNT, 16))
t.check("STRING and CSTRING share __newindex", rawequal(STRING.__newindex, CSTRING.__newindex))
t.check("SLIST_ENTRY and SINGLE_LIST_ENTRY share __newindex", rawequal(SLIST_ENTRY.__newindex, SINGLE_LIST_ENTRY.__newindex))

-- Enclave, process status and loader records.
local report = VBS_ENCLAVE_REPORT(1)
report.EnclaveIdentity.EnclaveSvn = 7
t.eq("EnclaveIdentity lies at byte 72", memtostr(report, 204):sub(201, 204), "\7\0\0\0")
local info = ENCLAVE_INFORMATION(1)
t.raises("assigning nil to Identity", function() info.Identity = nil end, "null dereference attempted", false)
t.eq("BaseAddress reads light userdata", type(info.BaseAddress), "userdata")
local page = VBS_BASIC_ENCLAVE_SYSCALL_PAGE(1)
page.CommitPages = VBS_BASIC_ENCLAVE_BASIC_CALL_COMMIT_PAGES(function() return 0 end)
t.check("a function-pointer field holds the thunk", addr(page.CommitPages) ~= 0)
local wsb = PSAPI_WORKING_SET_BLOCK(1)
wsb.Flags = -4096
t.check("VirtualPage is 20 bits at bit 12", wsb.VirtualPage == 1048575 and wsb.Protection == 0 and wsb.Shared == 0)
wsb.Flags = -1
wsb.VirtualPage = 1193046
t.eq("setting VirtualPage keeps bits 0-11 and 32-63", wsb.Flags, -3703214081)
local wsx = PSAPI_WORKING_SET_EX_BLOCK(1)
wsx.Flags = -1
t.check("EX bitfields of an all-ones word", wsx.ShareCount == 7 and wsx.Win32Protection == 2047 and wsx.Node == 63
  and wsx.Invalid_Reserved1 == 32767 and wsx.Bad == 1)
wsx.Invalid_Reserved1 = 0
t.check("clearing Invalid_Reserved1", wsx.Node == 0 and wsx.Locked == 0 and wsx.LargePage == 0 and wsx.Reserved == 0 and wsx.Bad == 1)
t.eq("no key for bits 32 to 63", wsx.Reserved2, nil)
local exi = PSAPI_WORKING_SET_EX_INFORMATION(1)
exi.VirtualAttributes.Valid = 1
t.eq("VirtualAttributes lies after VirtualAddress", memtostr(exi, 9):byte(9), 1)
local redir = REDIRECTION_DESCRIPTOR(1)
t.eq("Redirections is a typed reference", getmetatable(redir.Redirections), REDIRECTION_FUNCTION_DESCRIPTOR)
local descriptors = REDIRECTION_FUNCTION_DESCRIPTOR(2)
redir.Redirections = descriptors
t.eq("Redirections indexes the stored array", addr(redir.Redirections[1]) - addr(descriptors), 24)

-- Registry, I/O, time and system information records.
t.check("PVALUEW shares PVALUEA's __newindex", rawequal(PVALUEW.__newindex, PVALUEA.__newindex)
  and rawequal(VALENTW.__newindex, VALENTA.__newindex))
t.eq("PVALUE makes PVALUEA values", tostring(PVALUE(1)):match("^%((%w+)%)"), "PVALUEA")
local provider = REG_PROVIDER(1)
provider.pi_R0_1val = 5
t.eq("an integer stores NULL in a handler field", addr(provider.pi_R0_1val), 0)
t.eq("ve_valuename reads light userdata", type(VALENTA(1).ve_valuename), "userdata")
local ov = OVERLAPPED(1)
ov.Offset, ov.OffsetHigh = 1, 2
t.eq("Pointer overlays the offset pair", addr(ov.Pointer), 2 * 2^32 + 1)
local entry = OVERLAPPED_ENTRY(1)
t.eq("lpOverlapped is an OVERLAPPED reference", getmetatable(entry.lpOverlapped), OVERLAPPED)
entry.lpOverlapped = ov
t.eq("lpOverlapped holds the stored address", addr(entry.lpOverlapped), addr(ov))
local tzi = TIME_ZONE_INFORMATION(1)
t.eq("StandardName has no key", tzi.StandardName, nil)
t.eq("StandardDate is a SYSTEMTIME at byte 68", addr(tzi.StandardDate) - addr(tzi), 68)
local st = SYSTEMTIME(1)
st.wYear = 2024
tzi.DaylightDate = st
t.eq("assigning a SYSTEMTIME copies it to byte 152", memtostr(tzi, 154):sub(153, 154), "\xE8\x07")
local si = SYSTEM_INFO(1)
si.dwOemId = 0x90000
t.check("wProcessorArchitecture is the low half of dwOemId", si.wProcessorArchitecture == 0 and si.wReserved == 9)
si.wProcessorArchitecture = 12
t.eq("and changes it", si.dwOemId, 0x9000C)
t.eq("dwActiveProcessorMask is an integer", math.type(si.dwActiveProcessorMask), "integer")
local cpu = SYSTEM_CPU_SET_INFORMATION(1)
cpu.CpuSet_AllFlags = 0x0B
t.check("flag bitfields of AllFlags", cpu.CpuSet_Parked == 1 and cpu.CpuSet_Allocated == 1
  and cpu.CpuSet_AllocatedToTargetProcess == 0 and cpu.CpuSet_RealTime == 1)
cpu.CpuSet_Parked = 2
t.eq("Parked keeps bit 0 of 2", cpu.CpuSet_AllFlags, 0x0A)
cpu.CpuSet_ReservedFlags = 0x1F
t.eq("ReservedFlags keeps 4 bits", cpu.CpuSet_AllFlags, 0xFA)
cpu.CpuSet_Reserved = 0x1234
t.eq("SchedulingClass is the low byte of Reserved", cpu.CpuSet_SchedulingClass, 0x34)
local arch = SYSTEM_SUPPORTED_PROCESSOR_ARCHITECTURES_INFORMATION(1)
arch.Machine = 0x12345
t.eq("Machine keeps 16 bits", arch.Machine, 0x2345)
arch.KernelMode, arch.WoW64Container = 1, 1
arch.ReservedZero0 = 0xFFF
t.check("the architecture bitfields", arch.KernelMode == 1 and arch.UserMode == 0 and arch.WoW64Container == 1
  and arch.ReservedZero0 == 0x7FF and arch.Machine == 0x2345)
local slpi = SYSTEM_LOGICAL_PROCESSOR_INFORMATION(1)
slpi.NumaNode_NodeNumber = 0x0102
t.check("the union of SYSTEM_LOGICAL_PROCESSOR_INFORMATION", slpi.ProcessorCore_Flags == 2 and slpi.Cache.Level == 2
  and slpi.Cache.Associativity == 1)
local slpx = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX(1)
t.check("four relationship views at byte 8", addr(slpx.Processor) == addr(slpx) + 8 and addr(slpx.Group) == addr(slpx) + 8)

-- HKEY elements hold key handles only.
local key = HKEY(1)
key[0] = HKEY_LOCAL_MACHINE
t.eq("an integer stores NULL", addr(key[0]), 0)
t.check("tostring is Lua's default", tostring(key):find("^HKEY: ") ~= nil)
t.raises("the length of an HKEY value", function() return #key end, "attempt to get length", false)

-- Wrappers with no effect outside the process.
t.check("GetStdHandle takes the unsigned and the signed selector alike",
  GetStdHandle(STD_OUTPUT_HANDLE) == GetStdHandle(-11) and type(GetStdHandle(STD_OUTPUT_HANDLE)) == "userdata")
t.eq("GetConsoleWindow gives light userdata", type(GetConsoleWindow()), "userdata")
t.check("GetConsoleCP is non-negative", GetConsoleCP() >= 0)
t.raises("a COORD argument given as an integer", function() return SetConsoleCursorPosition(nil, 327683) end,
  "null dereference attempted", false)
t.raises("a missing COORD argument", function() return SetConsoleScreenBufferSize(nil) end,
  "null dereference attempted", false)

local heap = GetProcessHeap()
local block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 16)
t.eq("HeapAlloc gives light userdata", type(block), "userdata")
t.eq("HeapSize gives a 64-bit integer", HeapSize(heap, 0, block), 16)
t.eq("HeapFree gives a boolean", HeapFree(heap, 0, block), true)
local mem = VirtualAlloc(nil, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
t.eq("committed memory is zeroed", memtostr(mem, 4), "\0\0\0\0")
local mbi = MEMORY_BASIC_INFORMATION(1)
t.eq("VirtualQuery gives the record size", VirtualQuery(mem, mbi, #MEMORY_BASIC_INFORMATION), 48)
t.check("VirtualQuery fills the record", mbi.BaseAddress == mem and mbi.RegionSize == 4096 and mbi.State == MEM_COMMIT)
t.eq("VirtualFree gives a boolean", VirtualFree(mem, 0, MEM_RELEASE), true)
t.eq("RtlCompareMemory counts equal bytes", RtlCompareMemory("abcd", "abXd", 4), 2)

local kernel = LoadLibraryA("kernel32")
t.check("GetProcAddress finds an export", addr(GetProcAddress(kernel, "GetTickCount")) ~= 0)
t.eq("GetProcAddress of a missing export gives NULL", addr(GetProcAddress(kernel, "NoSuchExportHere")), 0)
t.eq("GetProcAddress returns one value", table.pack(GetProcAddress(kernel, "GetTickCount")).n, 1)
t.check("GetModuleHandleA(nil) is the program", GetModuleHandleA(nil) == hInstance)
local boot = FindResourceA(nil, 101, 256)
t.check("the boot chunk resource is found", addr(boot) ~= 0 and SizeofResource(nil, boot) > 0)
local names = {}
local enum = ENUMRESNAMEPROCA(function(module, kind, name, data)
  names[#names + 1] = math.type(module) .. " " .. kind .. " " .. name .. " " .. data
  return 0
end)
t.eq("EnumResourceNamesA with a callback", EnumResourceNamesA(nil, 256, enum, 42), true)
t.eq("the callback receives integers and the data value", names[1], "integer 256 101 42")
local path = TIME_ZONE_INFORMATION(2)
t.check("GetModuleFileNameA names vandrel.exe", GetModuleFileNameA(nil, path, 340) > 0
  and memtostr(path):lower():find("vandrel%.exe$") ~= nil, memtostr(path))

local value = MSG(1)
t.eq("SetEnvironmentVariableA", SetEnvironmentVariableA("VANDREL_AREA_TEST", "v1"), true)
t.eq("GetEnvironmentVariableA gives the length", GetEnvironmentVariableA("VANDREL_AREA_TEST", value, 48), 2)
t.eq("and the text", memtostr(value), "v1")
t.check("GetCommandLineA gives text", #memtostr(GetCommandLineA()) > 0)

local counters = PROCESS_MEMORY_COUNTERS(1)
counters.cb = #PROCESS_MEMORY_COUNTERS
t.check("K32GetProcessMemoryInfo of the current process", K32GetProcessMemoryInfo(-1, counters, 72) and counters.WorkingSetSize > 0)

local subkey = HKEY(1)
t.eq("RegOpenKeyExA on HKEY_CURRENT_USER", RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, subkey), 0)
t.check("the key comes back in the HKEY value", subkey[0] == ~subkey and addr(~subkey) ~= 0)
t.eq("RegCloseKey of the opened key", RegCloseKey(~subkey), 0)
t.eq("RegCloseKey without a key gives a status", math.type(RegCloseKey()), "integer")

local port = CreateIoCompletionPort(-1, nil, 0, 1)
local bytes, completion, overlapped = DWORD(1), INT64(1), HANDLE(1)
t.eq("PostQueuedCompletionStatus", PostQueuedCompletionStatus(port, 5, (1 << 40) + 7, nil), true)
t.eq("GetQueuedCompletionStatus", GetQueuedCompletionStatus(port, bytes, completion, overlapped, 0), true)
t.check("the completion key keeps 64 bits", bytes[0] == 5 and completion[0] == (1 << 40) + 7)
CloseHandle(port)
local reader, writer, available = HANDLE(1), HANDLE(1), DWORD(1)
t.eq("CreatePipe", CreatePipe(reader, writer, nil, 0), true)
t.check("PeekNamedPipe of an empty pipe", PeekNamedPipe(~reader, nil, 0, nil, available, nil) and available[0] == 0)
CloseHandle(~reader)
CloseHandle(~writer)

t.check("GetTickCount is unsigned 32-bit", GetTickCount() >= 0 and GetTickCount() <= 4294967295)
t.check("GetTickCount64 is an integer", math.type(GetTickCount64()) == "integer" and GetTickCount64() >= 0)
local sysinfo = SYSTEM_INFO(1)
t.eq("GetSystemInfo returns nothing", table.pack(GetSystemInfo(sysinfo)).n, 0)
t.check("GetSystemInfo fills the record", sysinfo.dwPageSize == 4096 and sysinfo.dwNumberOfProcessors > 0)
local status = MEMORYSTATUSEX(1)
status.dwLength = #MEMORYSTATUSEX
t.check("GlobalMemoryStatusEx", GlobalMemoryStatusEx(status) == true and status.ullTotalPhys > 0)
t.check("GetSystemDirectoryA without arguments gives the size", GetSystemDirectoryA() > 0)
local mask = VerSetConditionMask(0, VER_MAJORVERSION, 3)
t.eq("VerSetConditionMask keeps 64 bits", VerSetConditionMask(mask, VER_MINORVERSION, 3) & mask, mask)
t.raises("a library that does not exist", function() return RtlGetSystemGlobalData(0, nil, 0) end,
  "function 'RtlGetSystemGlobalData' unavailable; dll 'ntdllk' not found")
local zone = TIME_ZONE_INFORMATION(1)
local zone_id = GetTimeZoneInformation(zone)
t.check("GetTimeZoneInformation is never negative", zone_id >= 0 and zone_id <= 4294967295)
local ft, back = FILETIME(1), SYSTEMTIME(1)
local day = SYSTEMTIME(1)
day.wYear, day.wMonth, day.wDay, day.wHour = 2024, 2, 29, 12
t.eq("SystemTimeToFileTime gives a boolean", SystemTimeToFileTime(day, ft), true)
t.eq("FileTimeToSystemTime gives a boolean", FileTimeToSystemTime(ft, back), true)
t.check("the round trip keeps the date", back.wYear == 2024 and back.wMonth == 2 and back.wDay == 29 and back.wDayOfWeek == 4)

t.done()
