-- Windows and messaging bindings: types, constants, aliases, callback types
-- and the wrappers that can run without a window or a message loop.
local t = require("testing")

-- The address behind a value: struct values print as "(T)%p", light
-- userdata as "userdata: %p".
local function addr(v) return tonumber(tostring(v):match("(%x+)$"), 16) end
local function bytes(v, n) return { memtostr(v, n):byte(1, n) } end

-- Sizes of one element.
t.each("size of", {
  {"WNDCLASSEXA", WNDCLASSEXA, 80}, {"WNDCLASSEXW", WNDCLASSEXW, 80},
  {"WNDCLASSA", WNDCLASSA, 72}, {"WNDCLASSW", WNDCLASSW, 72},
  {"MSG", MSG, 48}, {"MINMAXINFO", MINMAXINFO, 40}, {"MDINEXTMENU", MDINEXTMENU, 24},
  {"WINDOWPOS", WINDOWPOS, 40}, {"NCCALCSIZE_PARAMS", NCCALCSIZE_PARAMS, 56},
  {"ACCEL", ACCEL, 6}, {"CREATESTRUCTA", CREATESTRUCTA, 80}, {"CREATESTRUCTW", CREATESTRUCTW, 80},
  {"WINDOWPLACEMENT", WINDOWPLACEMENT, 44}, {"STYLESTRUCT", STYLESTRUCT, 8},
  {"UPDATELAYEREDWINDOWINFO", UPDATELAYEREDWINDOWINFO, 80}, {"FLASHWINFO", FLASHWINFO, 32},
  {"MESSAGE_RESOURCE_ENTRY", MESSAGE_RESOURCE_ENTRY, 6}, {"MESSAGE_RESOURCE_BLOCK", MESSAGE_RESOURCE_BLOCK, 12},
  {"MESSAGE_RESOURCE_DATA", MESSAGE_RESOURCE_DATA, 16}, {"CBT_CREATEWNDA", CBT_CREATEWNDA, 16},
  {"CBTACTIVATESTRUCT", CBTACTIVATESTRUCT, 16}, {"SHELLHOOKINFO", SHELLHOOKINFO, 24},
  {"EVENTMSG", EVENTMSG, 24}, {"KBDLLHOOKSTRUCT", KBDLLHOOKSTRUCT, 24}, {"CWPSTRUCT", CWPSTRUCT, 32},
  {"MSLLHOOKSTRUCT", MSLLHOOKSTRUCT, 32}, {"DEBUGHOOKINFO", DEBUGHOOKINFO, 32},
  {"MOUSEHOOKSTRUCT", MOUSEHOOKSTRUCT, 32}, {"HARDWAREHOOKSTRUCT", HARDWAREHOOKSTRUCT, 32},
  {"CWPRETSTRUCT", CWPRETSTRUCT, 40}, {"MOUSEHOOKSTRUCTEX", MOUSEHOOKSTRUCTEX, 40},
  {"GETCLIPBMETADATA", GETCLIPBMETADATA, 12}, {"TPMPARAMS", TPMPARAMS, 20}, {"MENUINFO", MENUINFO, 40},
  {"MENUGETOBJECTINFO", MENUGETOBJECTINFO, 32}, {"MENUITEMINFOA", MENUITEMINFOA, 80},
  {"MENUITEMINFOW", MENUITEMINFOW, 80}, {"DROPSTRUCT", DROPSTRUCT, 48},
  {"MENUITEMTEMPLATEHEADER", MENUITEMTEMPLATEHEADER, 4}, {"MENUITEMTEMPLATE", MENUITEMTEMPLATE, 6},
  {"MENUBARINFO", MENUBARINFO, 48}, {"MENUEX_TEMPLATE_HEADER", MENUEX_TEMPLATE_HEADER, 8},
  {"MENUEX_TEMPLATE_ITEM", MENUEX_TEMPLATE_ITEM, 16}, {"MENUTEMPLATEEX", MENUTEMPLATEEX, 24},
  {"DLGTEMPLATE", DLGTEMPLATE, 18}, {"DLGITEMTEMPLATE", DLGITEMTEMPLATE, 18},
  {"MSGBOXPARAMSA", MSGBOXPARAMSA, 80}, {"MSGBOXPARAMSW", MSGBOXPARAMSW, 80},
  {"ICONINFO", ICONINFO, 32}, {"CURSORSHAPE", CURSORSHAPE, 24}, {"ICONINFOEXA", ICONINFOEXA, 560},
  {"ICONINFOEXW", ICONINFOEXW, 1080}, {"SCROLLINFO", SCROLLINFO, 28}, {"MDICREATESTRUCTA", MDICREATESTRUCTA, 56},
  {"CLIENTCREATESTRUCT", CLIENTCREATESTRUCT, 16}, {"NONCLIENTMETRICSA", NONCLIENTMETRICSA, 344},
  {"NONCLIENTMETRICSW", NONCLIENTMETRICSW, 504}, {"ICONMETRICSA", ICONMETRICSA, 76},
  {"ICONMETRICSW", ICONMETRICSW, 108}, {"TITLEBARINFO", TITLEBARINFO, 44}, {"TITLEBARINFOEX", TITLEBARINFOEX, 140},
  {"WINDOWINFO", WINDOWINFO, 60}, {"SCROLLBARINFO", SCROLLBARINFO, 60}, {"GUITHREADINFO", GUITHREADINFO, 72},
  {"ALTTABINFO", ALTTABINFO, 40}, {"CURSORINFO", CURSORINFO, 24}, {"MINIMIZEDMETRICS", MINIMIZEDMETRICS, 20},
  {"TOUCHPREDICTIONPARAMETERS", TOUCHPREDICTIONPARAMETERS, 16}, {"AUDIODESCRIPTION", AUDIODESCRIPTION, 12},
  {"ANIMATIONINFO", ANIMATIONINFO, 8}, {"CHANGEFILTERSTRUCT", CHANGEFILTERSTRUCT, 8},
  {"IndexedResourceQualifier", IndexedResourceQualifier, 16}, {"MrmResourceIndexerHandle", MrmResourceIndexerHandle, 8},
  {"MrmResourceIndexerMessage", MrmResourceIndexerMessage, 16},
  {"DEV_BROADCAST_HDR", DEV_BROADCAST_HDR, 12}, {"_DEV_BROADCAST_HEADER", _DEV_BROADCAST_HEADER, 12},
  {"VolLockBroadcast", VolLockBroadcast, 20}, {"DEV_BROADCAST_OEM", DEV_BROADCAST_OEM, 20},
  {"DEV_BROADCAST_DEVNODE", DEV_BROADCAST_DEVNODE, 16}, {"DEV_BROADCAST_VOLUME", DEV_BROADCAST_VOLUME, 20},
  {"DEV_BROADCAST_PORT_W", DEV_BROADCAST_PORT_W, 16}, {"DEV_BROADCAST_NET", DEV_BROADCAST_NET, 20},
  {"DEV_BROADCAST_DEVICEINTERFACE_W", DEV_BROADCAST_DEVICEINTERFACE_W, 32},
  {"DEV_BROADCAST_HANDLE", DEV_BROADCAST_HANDLE, 56}, {"DEV_BROADCAST_HANDLE32", DEV_BROADCAST_HANDLE32, 44},
  {"DEV_BROADCAST_HANDLE64", DEV_BROADCAST_HANDLE64, 56}, {"_DEV_BROADCAST_USERDEFINED", _DEV_BROADCAST_USERDEFINED, 16},
  {"DEVICE_EVENT_MOUNT", DEVICE_EVENT_MOUNT, 16}, {"DEVICE_EVENT_BECOMING_READY", DEVICE_EVENT_BECOMING_READY, 12},
  {"DEVICE_EVENT_EXTERNAL_REQUEST", DEVICE_EVENT_EXTERNAL_REQUEST, 24},
  {"DEVICE_EVENT_GENERIC_DATA", DEVICE_EVENT_GENERIC_DATA, 4}, {"DEVICE_EVENT_RBC_DATA", DEVICE_EVENT_RBC_DATA, 12},
  {"GUID_IO_DISK_CLONE_ARRIVAL_INFORMATION", GUID_IO_DISK_CLONE_ARRIVAL_INFORMATION, 4},
  {"DISK_HEALTH_NOTIFICATION_DATA", DISK_HEALTH_NOTIFICATION_DATA, 16},
  {"HHOOK", HHOOK, 8}, {"HICON", HICON, 8}, {"HMENU", HMENU, 8}, {"HCURSOR", HCURSOR, 8},
  {"HACCEL", HACCEL, 8}, {"HDEVNOTIFY", HDEVNOTIFY, 8}, {"HDWP", HDWP, 8},
}, function(name, c) t.eq(name, #c[2], c[3]) end)

-- Element references step by the element size.
t.each("stride of", {
  {"ACCEL", ACCEL, 6}, {"MESSAGE_RESOURCE_BLOCK", MESSAGE_RESOURCE_BLOCK, 12},
  {"MENUITEMTEMPLATE", MENUITEMTEMPLATE, 6}, {"MENUEX_TEMPLATE_ITEM", MENUEX_TEMPLATE_ITEM, 16},
  {"DLGTEMPLATE", DLGTEMPLATE, 18}, {"NONCLIENTMETRICSW", NONCLIENTMETRICSW, 504},
  {"ICONINFOEXW", ICONINFOEXW, 1080}, {"DEV_BROADCAST_HANDLE32", DEV_BROADCAST_HANDLE32, 44},
}, function(name, c)
  local v = c[2](3)
  t.eq(name, addr(v[2]) - addr(v), 2 * c[3])
  t.eq(name .. " element type", getmetatable(v[1]), c[2])
end)

-- Unsuffixed names hold the very value of the ANSI form; wide forms and
-- callback types have none.
t.each("alias", {
  {"CreateWindowEx", CreateWindowEx, CreateWindowExA}, {"GetMessage", GetMessage, GetMessageA},
  {"DefWindowProc", DefWindowProc, DefWindowProcA}, {"RegisterClass", RegisterClass, RegisterClassA},
  {"IsCharLower", IsCharLower, IsCharLowerA}, {"SetWindowsHookEx", SetWindowsHookEx, SetWindowsHookExA},
  {"SetWindowsHook", SetWindowsHook, SetWindowsHookA}, {"LoadCursor", LoadCursor, LoadCursorA},
  {"LoadImage", LoadImage, LoadImageA}, {"GetAltTabInfo", GetAltTabInfo, GetAltTabInfoA},
  {"wsprintf", wsprintf, wsprintfA}, {"SystemParametersInfo", SystemParametersInfo, SystemParametersInfoA},
  {"WNDCLASS", WNDCLASS, WNDCLASSA}, {"WNDCLASSEX", WNDCLASSEX, WNDCLASSEXA},
  {"CREATESTRUCT", CREATESTRUCT, CREATESTRUCTA}, {"CBT_CREATEWND", CBT_CREATEWND, CBT_CREATEWNDA},
  {"MENUITEMINFO", MENUITEMINFO, MENUITEMINFOA}, {"MSGBOXPARAMS", MSGBOXPARAMS, MSGBOXPARAMSA},
  {"ICONINFOEX", ICONINFOEX, ICONINFOEXA}, {"MDICREATESTRUCT", MDICREATESTRUCT, MDICREATESTRUCTA},
  {"NONCLIENTMETRICS", NONCLIENTMETRICS, NONCLIENTMETRICSA}, {"ICONMETRICS", ICONMETRICS, ICONMETRICSA},
  {"DEV_BROADCAST_PORT", DEV_BROADCAST_PORT, DEV_BROADCAST_PORT_A},
  {"DEV_BROADCAST_DEVICEINTERFACE", DEV_BROADCAST_DEVICEINTERFACE, DEV_BROADCAST_DEVICEINTERFACE_A},
}, function(name, c) t.check(name, rawequal(c[2], c[3]), "not the same value") end)
t.each("no global", {
  {"CreateWindow"}, {"CharNextEx"}, {"CharPrevEx"}, {"PROPENUMPROC"}, {"PROPENUMPROCEX"},
  {"NAMEENUMPROC"}, {"TranslateMessageA"}, {"PostQuitMessageA"}, {"UnhookWindowsHookExA"},
}, function(name, c) t.eq(name, _G[c[1]], nil) end)
t.check("wide forms are other functions", CreateWindowExW ~= CreateWindowExA and GetAltTabInfoW ~= GetAltTabInfo)
t.eq("IsCharLowerW exists elsewhere", type(IsCharLowerW), "function")

-- Integer constants keep the sign of their metadata type.
t.each("constant", {
  {"WS_POPUP", WS_POPUP, 2147483648}, {"CW_USEDEFAULT", CW_USEDEFAULT, -2147483648},
  {"HWND_TOPMOST", HWND_TOPMOST, -1}, {"HWND_NOTOPMOST", HWND_NOTOPMOST, -2},
  {"HWND_BROADCAST", HWND_BROADCAST, 65535}, {"HWND_MESSAGE", HWND_MESSAGE, -3},
  {"IDC_ARROW", IDC_ARROW, 32512}, {"IDI_APPLICATION", IDI_APPLICATION, 32512}, {"IDC_STATIC", IDC_STATIC, -1},
  {"RT_ICON", RT_ICON, 3}, {"HBMMENU_CALLBACK", HBMMENU_CALLBACK, -1},
  {"WM_HOTKEY", WM_HOTKEY, 786}, {"WM_USER", WM_USER, 1024}, {"WM_APP", WM_APP, 32768},
  {"WM_KEYLAST", WM_KEYLAST, 265}, {"WM_MOUSELAST", WM_MOUSELAST, 526},
  {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW, 13565952}, {"WS_TILEDWINDOW", WS_TILEDWINDOW, 13565952},
  {"WS_POPUPWINDOW", WS_POPUPWINDOW, 2156396544}, {"WS_EX_OVERLAPPEDWINDOW", WS_EX_OVERLAPPEDWINDOW, 768},
  {"MNS_NOCHECK", MNS_NOCHECK, 2147483648}, {"MIM_APPLYTOSUBMENUS", MIM_APPLYTOSUBMENUS, 2147483648},
  {"MKF_MOUSEMODE", MKF_MOUSEMODE, 2147483648}, {"ASFW_ANY", ASFW_ANY, 4294967295},
  {"TIMERV_NO_COALESCING", TIMERV_NO_COALESCING, 4294967295},
  {"ENDSESSION_LOGOFF", ENDSESSION_LOGOFF, 2147483648}, {"BSF_MSGSRV32ISOK", BSF_MSGSRV32ISOK, 2147483648},
  {"LB_ERR", LB_ERR, -1}, {"CB_ERR", CB_ERR, -1}, {"LBN_ERRSPACE", LBN_ERRSPACE, -2},
  {"CBN_ERRSPACE", CBN_ERRSPACE, -1}, {"HTTRANSPARENT", HTTRANSPARENT, -1}, {"HTERROR", HTERROR, -2},
  {"OBJID_CLIENT", OBJID_CLIENT, -4}, {"OBJID_NATIVEOM", OBJID_NATIVEOM, -16}, {"WH_MSGFILTER", WH_MSGFILTER, -1},
  {"GWLP_USERDATA", GWLP_USERDATA, -21}, {"GWL_USERDATA", GWL_USERDATA, -21}, {"GWL_STYLE", GWL_STYLE, -16},
  {"GCL_HICONSM", GCL_HICONSM, -34}, {"DWL_MSGRESULT", DWL_MSGRESULT, 0}, {"DWL_DLGPROC", DWL_DLGPROC, 4},
  {"DWL_USER", DWL_USER, 8}, {"DWLP_MSGRESULT", DWLP_MSGRESULT, 0},
  {"QS_INPUT", QS_INPUT, 1031}, {"QS_ALLEVENTS", QS_ALLEVENTS, 1215}, {"QS_ALLINPUT", QS_ALLINPUT, 1279},
  {"PM_QS_INPUT", PM_QS_INPUT, 67567616}, {"QS_TOUCH", QS_TOUCH, 2048}, {"MWMO_NONE", MWMO_NONE, 0},
  {"SM_CMETRICS", SM_CMETRICS, 76}, {"GW_MAX", GW_MAX, 5}, {"GW_ENABLEDPOPUP", GW_ENABLEDPOPUP, 6},
  {"STRSAFE_E_INSUFFICIENT_BUFFER", STRSAFE_E_INSUFFICIENT_BUFFER, -2147024774},
  {"__WARNING_BANNED_API_USAGE", __WARNING_BANNED_API_USAGE, 28719}, {"DLGWINDOWEXTRA", DLGWINDOWEXTRA, 30},
  {"MrmPlatformVersion_Windows10_0_0_5", MrmPlatformVersion_Windows10_0_0_5, 17432581},
  {"MrmIndexerFlagsCreateContentChecksum", MrmIndexerFlagsCreateContentChecksum, 2},
  {"MrmResourceIndexerMessageSeverityError", MrmResourceIndexerMessageSeverityError, 3},
  {"TOUCHPREDICTIONPARAMETERS_DEFAULT_LATENCY", TOUCHPREDICTIONPARAMETERS_DEFAULT_LATENCY, 8},
  {"TOUCHPREDICTIONPARAMETERS_DEFAULT_SAMPLETIME", TOUCHPREDICTIONPARAMETERS_DEFAULT_SAMPLETIME, 8},
  {"TOUCHPREDICTIONPARAMETERS_DEFAULT_USE_HW_TIMESTAMP", TOUCHPREDICTIONPARAMETERS_DEFAULT_USE_HW_TIMESTAMP, 1},
  -- single-precision floats widened to double
  {"RLS_DELTA", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_DELTA, 0.0010000000474974513},
  {"RLS_LAMBDA_MIN", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_LAMBDA_MIN, 0.8999999761581421},
  {"RLS_LAMBDA_MAX", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_LAMBDA_MAX, 0.9990000128746033},
  {"RLS_LAMBDA_LEARNING_RATE", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_LAMBDA_LEARNING_RATE, 0.0010000000474974513},
  {"RLS_EXPO_SMOOTH_ALPHA", TOUCHPREDICTIONPARAMETERS_DEFAULT_RLS_EXPO_SMOOTH_ALPHA, 0.9900000095367432},
}, function(name, c) t.eq(name, c[2], c[3]) end)

-- GUID constants: one static block per name, in the in-memory GUID layout.
t.eq("GUID constant is light userdata", type(GUID_IO_VOLUME_MOUNT), "userdata")
t.check("GUID constant reads the same address twice", rawequal(GUID_IO_VOLUME_MOUNT, GUID_IO_VOLUME_MOUNT))
t.each("GUID bytes", {
  {"GUID_IO_VOLUME_MOUNT", GUID_IO_VOLUME_MOUNT, "\x78\x48\x80\xB5\x96\x1A\xD2\x11\x8F\xFD\x00\xA0\xC9\xA0\x6D\x32"},
  {"GUID_IO_VOLUME_DEVICE_INTERFACE", GUID_IO_VOLUME_DEVICE_INTERFACE,
    "\x0D\x63\xF5\x53\xBF\xB6\xD0\x11\x94\xF2\x00\xA0\xC9\x1E\xFB\x8B"},
  {"GUID_IO_DISK_HEALTH_NOTIFICATION", GUID_IO_DISK_HEALTH_NOTIFICATION,
    "\x44\xD6\x1B\x0F\x16\x39\xC5\x49\xB0\x63\x99\x19\x40\x11\x8F\xB2"},
}, function(name, c) t.eq(name, memtostr(c[2], 16), c[3]) end)
t.eq("NAME_CHANGE and PHYSICAL_CONFIGURATION_CHANGE share all but the first byte",
  memtostr(GUID_IO_VOLUME_NAME_CHANGE, 16):sub(2), memtostr(GUID_IO_VOLUME_PHYSICAL_CONFIGURATION_CHANGE, 16):sub(2))
t.eq("their first bytes", memtostr(GUID_IO_VOLUME_NAME_CHANGE, 1) .. memtostr(GUID_IO_VOLUME_PHYSICAL_CONFIGURATION_CHANGE, 1), "\x83\x84")

-- Callback types: the global is the constructor, the registry holds a
-- metatable with only its name.
t.callback_types({
  "WNDPROC", "DLGPROC", "TIMERPROC", "WNDENUMPROC", "HOOKPROC", "SENDASYNCPROC",
  "PROPENUMPROCA", "PROPENUMPROCW", "PROPENUMPROCEXA", "PROPENUMPROCEXW",
  "NAMEENUMPROCA", "NAMEENUMPROCW", "PREGISTERCLASSNAMEW", "MSGBOXCALLBACK",
})
local proc = function() return 0 end
local cb1, cb2 = WNDPROC(proc), WNDPROC(proc)
t.check("callback object prints its type", tostring(cb1):find("^WNDPROC: ") ~= nil, tostring(cb1))
t.eq("callback object metatable", getmetatable(cb1), debug.getregistry().WNDPROC)
local thunks = HMENU(2)
thunks[0], thunks[1] = cb1, cb2
t.check("each callback object has its own thunk", thunks[0] ~= thunks[1])

-- Window class records.
local wc = WNDCLASS[1]
t.check("WNDCLASS makes WNDCLASSA values", tostring(wc):find("^%(WNDCLASSA%)") ~= nil, tostring(wc))
t.eq("new WNDCLASSEXA has cbSize 0", WNDCLASSEXA(1).cbSize, 0)
t.eq("new WINDOWPLACEMENT has length 0", WINDOWPLACEMENT(1).length, 0)
wc.lpfnWndProc = cb1
t.eq("lpfnWndProc reads light userdata", type(wc.lpfnWndProc), "userdata")
t.check("lpfnWndProc holds the thunk", wc.lpfnWndProc == thunks[0])
wc.lpfnWndProc = 12345
t.eq("an integer stores NULL in lpfnWndProc", addr(wc.lpfnWndProc), 0)
wc.hInstance = 12345
t.eq("an integer is stored in hInstance", addr(wc.hInstance), 12345)
local class_name = "vandrel test class"
wc.lpszClassName = class_name
t.eq("a string stores its bytes' address", memtostr(wc.lpszClassName), class_name)
t.eq("get_ functions reach the same field", WNDCLASSA.get_hInstance(wc), wc.hInstance)
t.check("wide twins share __newindex", rawequal(WNDCLASSW.__newindex, WNDCLASSA.__newindex)
  and rawequal(CREATESTRUCTW.__newindex, CREATESTRUCTA.__newindex)
  and rawequal(MENUITEMINFOW.__newindex, MENUITEMINFOA.__newindex)
  and rawequal(TITLEBARINFOEX.__newindex, TITLEBARINFO.__newindex))
t.check("wide twins keep their own __index", not rawequal(WNDCLASSW.__index, WNDCLASSA.__index)
  and not rawequal(TITLEBARINFOEX.__index, TITLEBARINFO.__index))
t.check("a WNDCLASSW element is a WNDCLASSW", tostring(WNDCLASSW(2)[1]):find("^%(WNDCLASSW%)") ~= nil)

-- Integer fields: width, sign and truncation.
t.each("field", {
  {"ACCEL.fVirt keeps 8 bits", ACCEL, "fVirt", 257, 1},
  {"ACCEL.key keeps 16 bits", ACCEL, "key", 65601, 65},
  {"ACCEL.key reads unsigned", ACCEL, "key", 0xFFFF, 65535},
  {"CREATESTRUCTA.style is signed", CREATESTRUCTA, "style", WS_POPUP, -2147483648},
  {"CREATESTRUCTW.style is signed", CREATESTRUCTW, "style", WS_POPUP, -2147483648},
  {"CREATESTRUCTA.dwExStyle is unsigned", CREATESTRUCTA, "dwExStyle", WS_POPUP, 2147483648},
  {"WNDCLASSA.style is unsigned", WNDCLASSA, "style", -1, 4294967295},
  {"STYLESTRUCT.styleNew is unsigned", STYLESTRUCT, "styleNew", WS_POPUP, 2147483648},
  {"MSG.wParam keeps 64 bits", MSG, "wParam", -1, -1},
  {"MSG.lParam keeps 64 bits", MSG, "lParam", 1 << 40, 1 << 40},
  {"MSG.message is unsigned", MSG, "message", -1, 4294967295},
  {"MESSAGE_RESOURCE_ENTRY.Length wraps", MESSAGE_RESOURCE_ENTRY, "Length", 65537, 1},
  {"MESSAGE_RESOURCE_ENTRY.Length is unsigned", MESSAGE_RESOURCE_ENTRY, "Length", -1, 65535},
  {"MSLLHOOKSTRUCT.mouseData is not sign-extended", MSLLHOOKSTRUCT, "mouseData", -120 * 65536, 4287102976},
  {"KBDLLHOOKSTRUCT.dwExtraInfo keeps 64 bits", KBDLLHOOKSTRUCT, "dwExtraInfo", -1, -1},
  {"KBDLLHOOKSTRUCT.vkCode is unsigned", KBDLLHOOKSTRUCT, "vkCode", -1, 4294967295},
  {"CBTACTIVATESTRUCT.fMouse is a signed integer", CBTACTIVATESTRUCT, "fMouse", 4294967295, -1},
  {"DEBUGHOOKINFO.code is signed", DEBUGHOOKINFO, "code", -1, -1},
  {"MENUITEMINFOA.dwItemData keeps 64 bits", MENUITEMINFOA, "dwItemData", 1 << 40, 1 << 40},
  {"MENUITEMINFOA.dwItemData -1", MENUITEMINFOA, "dwItemData", -1, -1},
  {"MENUITEMINFOA.cbSize is unsigned", MENUITEMINFOA, "cbSize", -1, 4294967295},
  {"MENUINFO.dwMenuData keeps 64 bits", MENUINFO, "dwMenuData", -2, -2},
  {"GETCLIPBMETADATA.IsDelayRendered takes true as 0", GETCLIPBMETADATA, "IsDelayRendered", true, 0},
  {"DLGTEMPLATE.cdit wraps", DLGTEMPLATE, "cdit", 70000, 4464},
  {"DLGTEMPLATE.cdit is unsigned", DLGTEMPLATE, "cdit", -1, 65535},
  {"DLGTEMPLATE.x is signed", DLGTEMPLATE, "x", 40000, -25536},
  {"DLGITEMTEMPLATE.id is unsigned", DLGITEMTEMPLATE, "id", -1, 65535},
  {"MSGBOXPARAMSA.dwContextHelpId keeps 64 bits", MSGBOXPARAMSA, "dwContextHelpId", -1, -1},
  {"CURSORSHAPE.Planes keeps 8 bits", CURSORSHAPE, "Planes", 300, 44},
  {"CURSORSHAPE.Planes is unsigned", CURSORSHAPE, "Planes", -1, 255},
  {"SCROLLINFO.nPage is unsigned", SCROLLINFO, "nPage", -1, 4294967295},
  {"SCROLLINFO.nPos is signed", SCROLLINFO, "nPos", -1, -1},
  {"ICONINFO.xHotspot keeps 32 bits", ICONINFO, "xHotspot", 4294967296, 0},
  {"ICONINFO.fIcon is signed", ICONINFO, "fIcon", 4294967295, -1},
  {"MDICREATESTRUCTA.lParam is an integer", MDICREATESTRUCTA, "lParam", -1, -1},
  {"NONCLIENTMETRICSA.iBorderWidth is signed", NONCLIENTMETRICSA, "iBorderWidth", -1, -1},
  {"NONCLIENTMETRICSA.cbSize is unsigned", NONCLIENTMETRICSA, "cbSize", -1, 4294967295},
  {"WINDOWINFO.atomWindowType keeps 16 bits", WINDOWINFO, "atomWindowType", 65537, 1},
  {"AUDIODESCRIPTION.Enabled takes true as 0", AUDIODESCRIPTION, "Enabled", true, 0},
  {"TOUCHPREDICTIONPARAMETERS.bUseHWTimeStamp is unsigned", TOUCHPREDICTIONPARAMETERS, "bUseHWTimeStamp", -1, 4294967295},
  {"MrmResourceIndexerMessage.severity is signed", MrmResourceIndexerMessage, "severity", 0xFFFFFFFF, -1},
  {"MrmResourceIndexerMessage.id is unsigned", MrmResourceIndexerMessage, "id", -1, 4294967295},
  {"DEV_BROADCAST_HANDLE.dbch_nameoffset is signed", DEV_BROADCAST_HANDLE, "dbch_nameoffset", 4294967295, -1},
  {"DEV_BROADCAST_VOLUME.dbcv_flags keeps 16 bits", DEV_BROADCAST_VOLUME, "dbcv_flags", 65537, 1},
  {"DEVICE_EVENT_RBC_DATA.SenseKey keeps 8 bits", DEVICE_EVENT_RBC_DATA, "SenseKey", 256, 0},
  {"DEVICE_EVENT_EXTERNAL_REQUEST.SystemTime is 64-bit", DEVICE_EVENT_EXTERNAL_REQUEST, "SystemTime", -5, -5},
  {"DEV_BROADCAST_HANDLE64.dbch_handle is an integer", DEV_BROADCAST_HANDLE64, "dbch_handle", -1, -1},
  {"numeric strings convert", WINDOWPOS, "x", "42", 42},
  {"non-numeric strings give 0", WINDOWPOS, "cx", "abc", 0},
}, function(name, c)
  local v = c[2](1)
  v[c[3]] = c[4]
  t.eq(name, v[c[3]], c[5])
end)

-- Field positions, seen through the record's bytes.
local dt = DLGTEMPLATE(1)
dt.cdit, dt.x = 0x0102, 0x0304
local b = bytes(dt, 18)
t.check("DLGTEMPLATE is packed: cdit at 8, x at 10", b[9] == 2 and b[10] == 1 and b[11] == 4 and b[12] == 3)
local dit = DLGITEMTEMPLATE(1)
dit.x, dit.id = 7, 9
b = bytes(dit, 18)
t.check("DLGITEMTEMPLATE: x at 8, id at 16", b[9] == 7 and b[17] == 9)
local accel = ACCEL(3)
accel[1].fVirt = 5
t.eq("ACCEL element 1 begins at byte 6", bytes(accel, 18)[7], 5)
local mhs = MOUSEHOOKSTRUCTEX(1)
mhs.mouseData = 1
t.eq("MOUSEHOOKSTRUCTEX.mouseData lies at byte 32", bytes(mhs, 40)[33], 1)
t.eq("MOUSEHOOKSTRUCTEX.Base is a MOUSEHOOKSTRUCT at the record", addr(mhs.Base), addr(mhs))
t.eq("Base metatable", getmetatable(mhs.Base), MOUSEHOOKSTRUCT)

-- Nested records are references into the outer record.
local msg = MSG(1)
msg.pt.x = 0x11223344
t.eq("MSG.pt is a POINT", getmetatable(msg.pt), POINT)
t.eq("writing msg.pt.x changes the record", memtostr(msg, 40):sub(37, 40), "\x44\x33\x22\x11")
local p = POINT(1)
p.x, p.y = 5, 6
msg.pt = p
t.check("assigning a POINT copies 8 bytes", msg.pt.x == 5 and msg.pt.y == 6)
t.raises("assigning nil to a nested field", function() msg.pt = nil end, "null dereference attempted", false)
local tpm = TPMPARAMS(1)
tpm.rcExclude.left = 10
t.eq("TPMPARAMS.rcExclude is inside the record", memtostr(tpm, 8):byte(5), 10)
local nc = NCCALCSIZE_PARAMS(1)
t.eq("the rectangle array has no key", nc.rgrc, nil)
t.eq("NCCALCSIZE_PARAMS.lppos is a WINDOWPOS reference", getmetatable(nc.lppos), WINDOWPOS)
t.eq("a zeroed lppos holds NULL", addr(nc.lppos), 0)
t.raises("reading through a NULL reference", function() return nc.lppos.x end,
  "null dereference attempted", false)
t.raises("UPDATELAYEREDWINDOWINFO.pptDst starts NULL", function() return UPDATELAYEREDWINDOWINFO(1).pptDst.x end,
  "null dereference attempted", false)
t.eq("pblend is a BLENDFUNCTION reference", getmetatable(UPDATELAYEREDWINDOWINFO(1).pblend), BLENDFUNCTION)
t.eq("CBT_CREATEWNDA.lpcs is a CREATESTRUCTA reference", getmetatable(CBT_CREATEWNDA(1).lpcs), CREATESTRUCTA)
t.eq("CBT_CREATEWNDW.lpcs is a CREATESTRUCTW reference", getmetatable(CBT_CREATEWNDW(1).lpcs), CREATESTRUCTW)
t.raises("KBDLLHOOKSTRUCT getter with an integer address", function() return KBDLLHOOKSTRUCT.get_vkCode(4096) end,
  "null dereference attempted", false)
local mge = MENUGETOBJECTINFO(1)
t.eq("riid starts as a NULL light userdata", addr(mge.riid), 0)
mge.riid = 5
t.eq("riid stores an integer as an address", addr(mge.riid), 5)
t.eq("inline arrays have no key", MESSAGE_RESOURCE_ENTRY(1).Text, nil)
t.eq("MESSAGE_RESOURCE_DATA.Blocks has no key", MESSAGE_RESOURCE_DATA(1).Blocks, nil)
t.eq("TITLEBARINFO has no key for its state array", TITLEBARINFO(1).rgstate, nil)
t.eq("TITLEBARINFO has no function for its state array", rawget(TITLEBARINFO, "get_rgstate"), nil)
t.eq("an unknown key reads nil", ICONINFOEXW(1).szModName, nil)

-- Fonts follow the character set of the record.
local ncma, ncmw = NONCLIENTMETRICSA(1), NONCLIENTMETRICSW(1)
t.check("ANSI metrics hold LOGFONTA", tostring(ncma.lfMenuFont):find("^%(LOGFONTA%)") ~= nil)
t.check("wide metrics hold LOGFONTW", tostring(ncmw.lfMenuFont):find("^%(LOGFONTW%)") ~= nil)
ncmw.lfMenuFont.lfHeight = -12
t.eq("writing through the font reference changes the record", ncmw.lfMenuFont.lfHeight, -12)
t.raises("assigning nil to a font field", function() ncma.lfCaptionFont = nil end, "null dereference attempted", false)

-- MENUBARINFO bitfields read signed.
local mbi = MENUBARINFO(1)
mbi.fBarFocused = 1
t.eq("fBarFocused 1 reads -1", mbi.fBarFocused, -1)
t.eq("fFocused is untouched", mbi.fFocused, 0)
mbi.fFocused = 3
t.eq("fFocused keeps bit 0 of 3", mbi.fFocused, -1)
mbi.fBarFocused = 2
t.eq("fBarFocused 2 stores 0", mbi.fBarFocused, 0)
mbi.fUnused = 536870912
t.eq("fUnused is a signed 30-bit field", mbi.fUnused, -536870912)
mbi.fUnused = -1
t.check("fUnused keeps the other bits", mbi.fUnused == -1 and mbi.fFocused == -1 and mbi.fBarFocused == 0)

-- The two views of a menu template overlay each other.
local tmpl = MENUTEMPLATEEX(1)
tmpl.MenuEx_mexHeader.dwHelpId = 77
tmpl.Menu_mitHeader.versionNumber = 1
t.eq("the headers share their bytes", tmpl.MenuEx_mexHeader.wVersion, 1)
local hdr = MENUITEMTEMPLATEHEADER(1)
hdr.offset = 4
tmpl.Menu_mitHeader = hdr
t.check("setting the 4-byte header keeps dwHelpId", tmpl.MenuEx_mexHeader.dwHelpId == 77
  and tmpl.MenuEx_mexHeader.wOffset == 4 and tmpl.MenuEx_mexHeader.wVersion == 0)

-- Device broadcast records.
local dbi = DEV_BROADCAST_DEVICEINTERFACE_A(1)
t.eq("a GUID field has no metatable", getmetatable(dbi.dbcc_classguid), nil)
t.check("two reads are two userdata", dbi.dbcc_classguid ~= dbi.dbcc_classguid)
dbi.dbcc_classguid = GUID_IO_VOLUME_MOUNT
t.eq("assigning a GUID constant copies 16 bytes", memtostr(dbi, 28):sub(13, 28), memtostr(GUID_IO_VOLUME_MOUNT, 16))
local vlb = VolLockBroadcast(1)
vlb.vlb_dbh.dbch_devicetype = 5
t.check("the nested header is the start of the record", vlb.vlb_owner == 0 and VolLockBroadcast.get_vlb_dbh(vlb).dbch_devicetype == 5
  and memtostr(vlb, 8):byte(5) == 5)
t.eq("DEV_BROADCAST_HANDLE.dbch_handle is a pointer", type(DEV_BROADCAST_HANDLE(1).dbch_handle), "userdata")

-- Handle typedef types.
t.each("handle type", {
  {"HHOOK", HHOOK}, {"HICON", HICON}, {"HMENU", HMENU}, {"HCURSOR", HCURSOR},
  {"HACCEL", HACCEL}, {"HDEVNOTIFY", HDEVNOTIFY}, {"HDWP", HDWP},
}, function(name, c)
  local keys = {}
  for k in pairs(c[2]) do keys[#keys + 1] = k end
  table.sort(keys)
  t.eq(name .. " instance metatable", table.concat(keys, ","), "__bnot,__index,__name,__newindex")
  t.eq(name .. " type name", getmetatable(c[2]).__name, c[1] .. "(type)")
end)
local hm = HMENU(3)
t.eq("HMENU(3) spans 24 bytes", #memtostr(hm, 24), 24)
t.eq("an element reads a NULL light userdata", addr(hm[2]), 0)
t.eq("HMENU() makes one element", #memtostr(HMENU(), 8), 8)
hm[0] = GUID_IO_VOLUME_MOUNT
t.check("a light userdata is stored as its address", hm[0] == GUID_IO_VOLUME_MOUNT and ~hm == GUID_IO_VOLUME_MOUNT)
t.check("keys convert to integers", hm.x == hm[0] and hm["0"] == hm[0])
hm[1] = 12345
t.eq("an integer stores NULL", addr(hm[1]), 0)
hm[1.0] = GUID_IO_VOLUME_LOCK
t.check("a float key is an index", hm[1] == GUID_IO_VOLUME_LOCK)
t.check("tostring is Lua's default", tostring(hm):find("^HMENU: ") ~= nil, tostring(hm))

-- Wrappers that need no window.
t.eq("GetSystemMetrics gives an integer", math.type(GetSystemMetrics(SM_CXSCREEN)), "integer")
t.check("the screen has a width", GetSystemMetrics(SM_CXSCREEN) > 0)
t.eq("CharUpperA of a character is that character converted", addr(CharUpperA(97)), 65)
local text = KBDLLHOOKSTRUCT(1)
text.vkCode = 0x00636261 -- "abc"
t.eq("CharUpperBuffA returns the count", CharUpperBuffA(text, 3), 3)
t.eq("CharUpperBuffA converts in place", memtostr(text), "ABC")
text.vkCode = 0x00636261
t.eq("CharUpperA of a buffer returns its address", addr(CharUpperA(text)), addr(text))
t.eq("CharUpperA converts the text", memtostr(text), "ABC")
t.each("classification", {
  {"IsCharAlphaA 65", IsCharAlphaA, 65, true}, {"IsCharAlphaA numeric string", IsCharAlphaA, "65", true},
  {"IsCharAlphaA letter string is character 0", IsCharAlphaA, "A", false},
  {"IsCharAlphaA keeps 8 bits", IsCharAlphaA, 321, true}, {"IsCharAlphaA digit", IsCharAlphaA, 48, false},
  {"IsCharUpperW keeps 16 bits", IsCharUpperW, 65601, true}, {"IsCharLower 97", IsCharLower, 97, true},
  {"IsCharLower 65", IsCharLower, 65, false}, {"IsCharAlphaNumericA digit", IsCharAlphaNumericA, 48, true},
}, function(name, c) t.eq(name, c[2](c[3]), c[4]) end)
local s = "ab"
local holder = WNDCLASS(1)
holder.lpszClassName = s
t.eq("CharNextA steps one byte", addr(CharNextA(s)), addr(holder.lpszClassName) + 1)
t.eq("CharNextExA cuts the code page to 16 bits", addr(CharNextExA(65536 + 1252, s, 0)), addr(holder.lpszClassName) + 1)
local buf = MSG(1)
t.eq("wsprintfA ignores extra arguments", wsprintfA(buf, "hi%%", 5, 6), 3)
t.eq("wsprintfA writes the text", memtostr(buf), "hi%")
t.eq("wsprintf is wsprintfA", wsprintf(buf, "x"), 1)

local nm = NONCLIENTMETRICSA(1)
nm.cbSize = #NONCLIENTMETRICSA
t.eq("SystemParametersInfoA fills NONCLIENTMETRICSA", SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, #NONCLIENTMETRICSA, nm, 0), true)
t.check("the caption font has a height", nm.lfCaptionFont.lfHeight ~= 0)
t.eq("LoadCursorA with IDC_ARROW gives a handle", type(LoadCursorA(nil, IDC_ARROW)), "userdata")
t.check("a system cursor handle is not NULL", addr(LoadCursorA(nil, IDC_ARROW)) ~= 0)
t.eq("GetMessagePos is unsigned", GetMessagePos() >= 0, true)
t.eq("GetQueueStatus is unsigned", GetQueueStatus(QS_ALLINPUT) >= 0, true)
t.eq("GetDialogBaseUnits is an integer", math.type(GetDialogBaseUnits()), "integer")
t.eq("AnyPopup ignores its arguments", type(AnyPopup(1, 2, 3)), "boolean")
t.eq("IsWindow(nil) is false", IsWindow(nil), false)
t.eq("DisableProcessWindowsGhosting returns nothing", table.pack(DisableProcessWindowsGhosting()).n, 0)
t.eq("SetDebugErrorLevel returns nothing", table.pack(SetDebugErrorLevel(0)).n, 0)
t.raises("WindowFromPoint with an integer", function() return WindowFromPoint(5) end, "null dereference attempted", false)
t.raises("RealChildWindowFromPoint with nil", function() return RealChildWindowFromPoint(nil, nil) end,
  "null dereference attempted", false)
t.raises("MenuItemFromPoint with nil", function() return MenuItemFromPoint(nil, nil, nil) end,
  "null dereference attempted", false)
t.eq("WindowFromPoint takes a POINT value", type(WindowFromPoint(POINT(1))), "userdata")

-- Menus in memory.
local menu = CreateMenu()
t.eq("CreateMenu gives light userdata", type(menu), "userdata")
t.eq("a new menu has no items", GetMenuItemCount(menu), 0)
t.eq("GetMenuItemCount of a non-menu is -1", GetMenuItemCount(nil), -1)
t.eq("GetMenuItemID of a missing item is unsigned", GetMenuItemID(menu, 5), 4294967295)
t.eq("GetMenuState of a missing item", GetMenuState(menu, 9, MF_BYPOSITION), 4294967295)
t.eq("CheckMenuItem of a missing item", CheckMenuItem(menu, 99, MF_BYCOMMAND), 4294967295)
t.eq("EnableMenuItem of a missing item is true", EnableMenuItem(menu, 99, MF_BYCOMMAND), true)
t.eq("GetMenuDefaultItem without default", GetMenuDefaultItem(menu, 0, 0), 4294967295)
t.eq("AppendMenuA with a string item", AppendMenuA(menu, MF_STRING, 7, "Item"), true)
t.eq("the item has its identifier", GetMenuItemID(menu, 0), 7)
local item_text = MSG(1)
t.eq("GetMenuStringA gives the length", GetMenuStringA(menu, 0, item_text, 40, MF_BYPOSITION), 4)
t.eq("GetMenuStringA writes UTF-8 text", memtostr(item_text), "Item")
t.eq("DestroyMenu", DestroyMenu(menu), true)

-- Accelerator tables read ACCEL arrays with a stride of 6 bytes.
local keys = ACCEL(2)
keys[0].fVirt, keys[0].key, keys[0].cmd = FVIRTKEY, 65, 1
keys[1].fVirt, keys[1].key, keys[1].cmd = FVIRTKEY, 66, 2
local table_handle = CreateAcceleratorTableA(keys, 2)
local copy = ACCEL(2)
t.eq("CopyAcceleratorTableA counts the entries", CopyAcceleratorTableA(table_handle, nil, 0), 2)
CopyAcceleratorTableA(table_handle, copy, 2)
t.check("the second entry comes back", copy[1].key == 66 and copy[1].cmd == 2)
t.eq("DestroyAcceleratorTable", DestroyAcceleratorTable(table_handle), true)

-- Thread timers and deferred positioning.
local id = SetTimer(nil, 0, 100000, nil)
t.eq("SetTimer gives an integer identifier", math.type(id), "integer")
t.eq("KillTimer of that timer", KillTimer(nil, id), true)
t.eq("KillTimer of no timer is false", KillTimer(nil, 123456), false)
local dwp = BeginDeferWindowPos(2)
t.eq("BeginDeferWindowPos gives light userdata", type(dwp), "userdata")
t.eq("EndDeferWindowPos takes it back", EndDeferWindowPos(dwp), true)

t.done()
