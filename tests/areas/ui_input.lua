-- User input bindings: keyboard and mouse, raw input, touch, pointer, the
-- Input Method Manager, XInput, interaction contexts and the ink classes.
local t = require("testing")

local function addr(v) return tonumber(tostring(v):match("(%x+)$"), 16) end
local function utf16(s) return (s:gsub(".", "%0\0")) .. "\0\0" end

t.each("size of", {
  {"INPUT", INPUT, 40}, {"MOUSEINPUT", MOUSEINPUT, 32}, {"KEYBDINPUT", KEYBDINPUT, 24},
  {"HARDWAREINPUT", HARDWAREINPUT, 8}, {"MOUSEMOVEPOINT", MOUSEMOVEPOINT, 24},
  {"TRACKMOUSEEVENT", TRACKMOUSEEVENT, 24}, {"LASTINPUTINFO", LASTINPUTINFO, 8}, {"HKL", HKL, 8},
  {"VK_TO_WCHARS1", VK_TO_WCHARS1, 4}, {"VK_TO_WCHARS10", VK_TO_WCHARS10, 22}, {"LIGATURE1", LIGATURE1, 6},
  {"LIGATURE5", LIGATURE5, 14}, {"MODIFIERS", MODIFIERS, 16}, {"VSC_VK", VSC_VK, 4}, {"DEADKEY", DEADKEY, 8},
  {"KBDTABLES", KBDTABLES, 104}, {"VK_FPARAM", VK_FPARAM, 8}, {"KBDNLSTABLES", KBDNLSTABLES, 32},
  {"KBDTABLE_DESC", KBDTABLE_DESC, 72}, {"KBDTABLE_MULTI", KBDTABLE_MULTI, 580}, {"KBD_TYPE_INFO", KBD_TYPE_INFO, 12},
  {"RAWINPUTHEADER", RAWINPUTHEADER, 24}, {"RAWMOUSE", RAWMOUSE, 24}, {"RAWKEYBOARD", RAWKEYBOARD, 16},
  {"RAWHID", RAWHID, 12}, {"RAWINPUT", RAWINPUT, 48}, {"RID_DEVICE_INFO", RID_DEVICE_INFO, 32},
  {"RID_DEVICE_INFO_KEYBOARD", RID_DEVICE_INFO_KEYBOARD, 24}, {"RAWINPUTDEVICE", RAWINPUTDEVICE, 16},
  {"RAWINPUTDEVICELIST", RAWINPUTDEVICELIST, 16}, {"INPUT_MESSAGE_SOURCE", INPUT_MESSAGE_SOURCE, 8},
  {"HRAWINPUT", HRAWINPUT, 8},
  {"TOUCHINPUT", TOUCHINPUT, 48}, {"GESTUREINFO", GESTUREINFO, 56}, {"GESTURENOTIFYSTRUCT", GESTURENOTIFYSTRUCT, 24},
  {"GESTURECONFIG", GESTURECONFIG, 12}, {"InertiaProcessor", InertiaProcessor, 1},
  {"ManipulationProcessor", ManipulationProcessor, 1}, {"HGESTUREINFO", HGESTUREINFO, 8}, {"HTOUCHINPUT", HTOUCHINPUT, 8},
  {"COMPOSITIONFORM", COMPOSITIONFORM, 28}, {"CANDIDATEFORM", CANDIDATEFORM, 32}, {"CANDIDATELIST", CANDIDATELIST, 28},
  {"REGISTERWORDA", REGISTERWORDA, 16}, {"RECONVERTSTRING", RECONVERTSTRING, 32}, {"STYLEBUFA", STYLEBUFA, 36},
  {"STYLEBUFW", STYLEBUFW, 68}, {"IMEMENUITEMINFOA", IMEMENUITEMINFOA, 128}, {"IMEMENUITEMINFOW", IMEMENUITEMINFOW, 208},
  {"IMECHARPOSITION", IMECHARPOSITION, 36}, {"IMEDLG", IMEDLG, 24}, {"WDD", WDD, 24}, {"MORRSLT", MORRSLT, 78},
  {"IMEWRD", IMEWRD, 44}, {"IMESHF", IMESHF, 436}, {"POSTBL", POSTBL, 10}, {"IMEDP", IMEDP, 92},
  {"IMEKMSINIT", IMEKMSINIT, 12}, {"IMEKMSKEY", IMEKMSKEY, 78}, {"IMEKMS", IMEKMS, 24}, {"IMEKMSKMP", IMEKMSKMP, 30},
  {"IMEKMSFUNCDESC", IMEKMSFUNCDESC, 266}, {"COMPOSITIONSTRING", COMPOSITIONSTRING, 100}, {"TRANSMSG", TRANSMSG, 24},
  {"TRANSMSGLIST", TRANSMSGLIST, 32}, {"CANDIDATEINFO", CANDIDATEINFO, 144}, {"INPUTCONTEXT", INPUTCONTEXT, 352},
  {"SOFTKBDDATA", SOFTKBDDATA, 516}, {"APPLETIDLIST", APPLETIDLIST, 16}, {"IMEITEMCANDIDATE", IMEITEMCANDIDATE, 24},
  {"IMEFAREASTINFO", IMEFAREASTINFO, 12}, {"IMESTRINGCANDIDATEINFO", IMESTRINGCANDIDATEINFO, 40},
  {"IMECHARINFO", IMECHARINFO, 8}, {"IMEAPPLETCFG", IMEAPPLETCFG, 232}, {"IMEAPPLETUI", IMEAPPLETUI, 56},
  {"APPLYCANDEXPARAM", APPLYCANDEXPARAM, 32}, {"CActiveIMM", CActiveIMM, 1}, {"HIMC", HIMC, 8}, {"HIMCC", HIMCC, 8},
  {"POINTER_INFO", POINTER_INFO, 96}, {"POINTER_TOUCH_INFO", POINTER_TOUCH_INFO, 144},
  {"POINTER_PEN_INFO", POINTER_PEN_INFO, 120}, {"INPUT_INJECTION_VALUE", INPUT_INJECTION_VALUE, 12},
  {"INPUT_TRANSFORM", INPUT_TRANSFORM, 64},
  {"XINPUT_GAMEPAD", XINPUT_GAMEPAD, 12}, {"XINPUT_STATE", XINPUT_STATE, 16}, {"XINPUT_VIBRATION", XINPUT_VIBRATION, 4},
  {"XINPUT_CAPABILITIES", XINPUT_CAPABILITIES, 20}, {"XINPUT_BATTERY_INFORMATION", XINPUT_BATTERY_INFORMATION, 2},
  {"XINPUT_KEYSTROKE", XINPUT_KEYSTROKE, 8},
  {"MANIPULATION_TRANSFORM", MANIPULATION_TRANSFORM, 20}, {"MANIPULATION_VELOCITY", MANIPULATION_VELOCITY, 16},
  {"INTERACTION_ARGUMENTS_MANIPULATION", INTERACTION_ARGUMENTS_MANIPULATION, 60},
  {"INTERACTION_CONTEXT_OUTPUT", INTERACTION_CONTEXT_OUTPUT, 80}, {"INTERACTION_CONTEXT_OUTPUT2", INTERACTION_CONTEXT_OUTPUT2, 88},
  {"INTERACTION_CONTEXT_CONFIGURATION", INTERACTION_CONTEXT_CONFIGURATION, 8}, {"CROSS_SLIDE_PARAMETER", CROSS_SLIDE_PARAMETER, 8},
  {"HINTERACTIONCONTEXT", HINTERACTIONCONTEXT, 8},
  {"InkDesktopHost", InkDesktopHost, 1}, {"InkD2DRenderer", InkD2DRenderer, 1},
}, function(name, c) t.eq(name, #c[2], c[3]) end)

-- The structure type VK_F replaces the key code constant of that name.
t.eq("VK_F is a table", type(VK_F), "table")
t.eq("#VK_F", #VK_F, 132)
t.check("VK_F is not 70", VK_F ~= 70)
local vkf = VK_F(2)
t.eq("VK_F makes keyboard layout records", addr(vkf[1]) - addr(vkf), 132)
t.eq("VK_F has field functions", type(VK_F.get_Vk), "function")
local keys_ok = true
for i = 0, 9 do keys_ok = keys_ok and _G["VK_" .. i] == 48 + i end
for c = 65, 90 do
  local name = "VK_" .. string.char(c)
  if name ~= "VK_F" then keys_ok = keys_ok and _G[name] == c end
end
for i = 1, 24 do keys_ok = keys_ok and _G["VK_F" .. i] == 111 + i end
t.check("digit, letter and function keys", keys_ok)

t.each("constant", {
  {"MOD_ALT", MOD_ALT, 1}, {"MOD_CONTROL", MOD_CONTROL, 2}, {"MOD_SHIFT", MOD_SHIFT, 4}, {"MOD_WIN", MOD_WIN, 8},
  {"MOD_NOREPEAT", MOD_NOREPEAT, 16384}, {"MOD_LEFT", MOD_LEFT, 32768}, {"MOD_RIGHT", MOD_RIGHT, 16384},
  {"MOD_ON_KEYUP", MOD_ON_KEYUP, 2048}, {"MOD_IGNORE_ALL_MODIFIER", MOD_IGNORE_ALL_MODIFIER, 1024},
  {"KEYEVENTF_KEYUP", KEYEVENTF_KEYUP, 2}, {"KEYEVENTF_UNICODE", KEYEVENTF_UNICODE, 4},
  {"INPUT_KEYBOARD", INPUT_KEYBOARD, 1}, {"INPUT_HARDWARE", INPUT_HARDWARE, 2}, {"KLF_RESET", KLF_RESET, 1 << 30},
  {"TME_CANCEL", TME_CANCEL, 2147483648}, {"TME_CANCEL|TME_LEAVE", TME_CANCEL | TME_LEAVE, 2147483650},
  {"TME_QUERY", TME_QUERY, 1 << 30}, {"MOUSEEVENTF_ABSOLUTE", MOUSEEVENTF_ABSOLUTE, 32768},
  {"VK_KANA", VK_KANA, 21}, {"VK_HANGEUL", VK_HANGEUL, 21}, {"VK_HANGUL", VK_HANGUL, 21}, {"VK_KANJI", VK_KANJI, 25},
  {"VK_DBE_ALPHANUMERIC", VK_DBE_ALPHANUMERIC, VK_OEM_ATTN}, {"VK_OEM_ATTN", VK_OEM_ATTN, 240},
  {"VK__none_", VK__none_, 255}, {"VK_OEM_CLEAR", VK_OEM_CLEAR, 254}, {"VK_ABNT_C2", VK_ABNT_C2, 194},
  {"VK_OEM_FJ_JISHO", VK_OEM_FJ_JISHO, 146}, {"MAPVK_VK_TO_VSC_EX", MAPVK_VK_TO_VSC_EX, 4},
  {"EXTENDED_BIT", EXTENDED_BIT, 1 << 24}, {"DONTCARE_BIT", DONTCARE_BIT, 1 << 25}, {"FAKE_KEYSTROKE", FAKE_KEYSTROKE, 1 << 25},
  {"UMLAUT", UMLAUT, 776}, {"DIARESIS", DIARESIS, 776}, {"TONOS", TONOS, 900}, {"WCH_LGTR", WCH_LGTR, 61442},
  {"SHFT_INVALID", SHFT_INVALID, 15}, {"KEYBOARD_TYPE_UNKNOWN", KEYBOARD_TYPE_UNKNOWN, 81}, {"KBD_TYPE", KBD_TYPE, 4},
  {"MICROSOFT_KBD_101A_TYPE", MICROSOFT_KBD_101A_TYPE, 0}, {"SCANCODE_THAI_LAYOUT_TOGGLE", SCANCODE_THAI_LAYOUT_TOGGLE, 41},
  {"RIDEV_CAPTUREMOUSE", RIDEV_CAPTUREMOUSE, 512}, {"RIDEV_NOHOTKEYS", RIDEV_NOHOTKEYS, 512},
  {"RIDEV_NOLEGACY", RIDEV_NOLEGACY, 48}, {"RIDI_DEVICEINFO", RIDI_DEVICEINFO, 536870923}, {"RID_INPUT", RID_INPUT, 268435459},
  {"GID_PRESSANDTAP", GID_PRESSANDTAP, 7}, {"GID_ROLLOVER", GID_ROLLOVER, 7}, {"MANIPULATION_ALL", MANIPULATION_ALL, 15},
  {"TOUCHEVENTF_PALM", TOUCHEVENTF_PALM, 128},
  {"IMM_ERROR_NODATA", IMM_ERROR_NODATA, -1}, {"IMM_ERROR_GENERAL", IMM_ERROR_GENERAL, -2},
  {"IMEMOUSERET_NOTHANDLED", IMEMOUSERET_NOTHANDLED, -1}, {"IFED_E_NOT_FOUND", IFED_E_NOT_FOUND, -2147192064},
  {"IFED_E_REGISTER_DISCONNECTED", IFED_E_REGISTER_DISCONNECTED, -2147192053},
  {"IFED_S_COMMENT_CHANGED", IFED_S_COMMENT_CHANGED, 291331}, {"ISC_SHOWUIALL", ISC_SHOWUIALL, 3221225487},
  {"IME_REGWORD_STYLE_USER_LAST", IME_REGWORD_STYLE_USER_LAST, 4294967295}, {"IME_CMODE_RESERVED", IME_CMODE_RESERVED, 4026531840},
  {"IME_CMODE_HANGEUL", IME_CMODE_HANGEUL, 1}, {"IME_CMODE_HANGUL", IME_CMODE_HANGUL, 1},
  {"FELANG_CMODE_NAME", FELANG_CMODE_NAME, FELANG_CMODE_PHRASEPREDICT}, {"cbCommentMax", cbCommentMax, 256},
  {"wchPrivate1", wchPrivate1, 57344}, {"IFED_REL_ALL", IFED_REL_ALL, 24},
  {"POINTER_FLAG_HASTRANSFORM", POINTER_FLAG_HASTRANSFORM, 0x400000}, {"POINTER_CHANGE_FIFTHBUTTON_UP", POINTER_CHANGE_FIFTHBUTTON_UP, 10},
  {"VK_PAD_A", VK_PAD_A, 0x5800}, {"VK_PAD_RTHUMB_DOWNLEFT", VK_PAD_RTHUMB_DOWNLEFT, 0x5837},
  {"BATTERY_TYPE_UNKNOWN", BATTERY_TYPE_UNKNOWN, 255}, {"XINPUT_GAMEPAD_Y", XINPUT_GAMEPAD_Y, 0x8000},
  {"XINPUT_FLAG_ALL", XINPUT_FLAG_ALL, 0}, {"XUSER_INDEX_ANY", XUSER_INDEX_ANY, 255},
  {"XINPUT_DEVSUBTYPE_ARCADE_PAD", XINPUT_DEVSUBTYPE_ARCADE_PAD, 19},
  {"INTERACTION_ID_MAX", INTERACTION_ID_MAX, -1}, {"INTERACTION_FLAG_MAX", INTERACTION_FLAG_MAX, 4294967295},
  {"INTERACTION_CONFIGURATION_FLAG_MAX", INTERACTION_CONFIGURATION_FLAG_MAX, 4294967295},
  {"CROSS_SLIDE_FLAGS_MAX", CROSS_SLIDE_FLAGS_MAX, 4294967295}, {"INERTIA_PARAMETER_MAX", INERTIA_PARAMETER_MAX, -1},
  {"INTERACTION_CONFIGURATION_FLAG_DRAG", INTERACTION_CONFIGURATION_FLAG_DRAG, 1},
  {"INTERACTION_CONFIGURATION_FLAG_MANIPULATION_MULTIPLE_FINGER_PANNING",
    INTERACTION_CONFIGURATION_FLAG_MANIPULATION_MULTIPLE_FINGER_PANNING, 2048},
  {"USE_SYSTEM_COLORS_WHEN_NECESSARY", USE_SYSTEM_COLORS_WHEN_NECESSARY, 0}, {"USE_ORIGINAL_COLORS", USE_ORIGINAL_COLORS, 2},
}, function(name, c) t.eq(name, c[2], c[3]) end)

-- Text and GUID constants are light userdata to static data.
t.eq("wszUMLAUT is one UTF-16 unit", memtostr(wszUMLAUT, 4), "\x08\x03\0\0")
t.eq("wszDIARESIS_TONOS", memtostr(wszDIARESIS_TONOS, 4), "\x85\x03\0\0")
t.eq("no wszDIARESIS", wszDIARESIS, nil)
t.eq("RWM_RECONVERT is UTF-16 text", memtostr(RWM_RECONVERT, 30), utf16("MSIMEReconvert"))
t.eq("szImeJapan", memtostr(szImeJapan, 24), utf16("MSIME.Japan"))
t.eq("CATID_MSIME_IImePadApplet bytes", memtostr(CATID_MSIME_IImePadApplet, 16),
  "\xD1\xCA\x66\x75\xC9\x4E\x78\x44\x9F\xE9\x8E\xD7\x66\x61\x9E\xDF")
t.check("XINPUT_DLL is XINPUT_DLL_W", XINPUT_DLL == XINPUT_DLL_W)
t.check("XINPUT_DLL is not XINPUT_DLL_A", XINPUT_DLL ~= XINPUT_DLL_A)
t.eq("XINPUT_DLL_A is single-byte text", memtostr(XINPUT_DLL_A), "xinput1_4.dll")
t.eq("XINPUT_DLL_W is UTF-16 text", memtostr(XINPUT_DLL_W, 28), utf16("xinput1_4.dll"))

t.each("alias", {
  {"MapVirtualKey", MapVirtualKey, MapVirtualKeyA}, {"VkKeyScanEx", VkKeyScanEx, VkKeyScanExA},
  {"LoadKeyboardLayout", LoadKeyboardLayout, LoadKeyboardLayoutA}, {"GetKeyNameText", GetKeyNameText, GetKeyNameTextA},
  {"GetRawInputDeviceInfo", GetRawInputDeviceInfo, GetRawInputDeviceInfoA}, {"ImmEscape", ImmEscape, ImmEscapeA},
  {"ImmRequestMessage", ImmRequestMessage, ImmRequestMessageA}, {"ImmInstallIME", ImmInstallIME, ImmInstallIMEA},
  {"REGISTERWORD", REGISTERWORD, REGISTERWORDA}, {"STYLEBUF", STYLEBUF, STYLEBUFA},
  {"IMEMENUITEMINFO", IMEMENUITEMINFO, IMEMENUITEMINFOA},
}, function(name, c) t.check(name, rawequal(c[2], c[3]), "not the same value") end)
t.check("the W forms are other functions", MapVirtualKey ~= MapVirtualKeyW and ImmEscape ~= ImmEscapeW)
t.each("no global", {
  {"REGISTERWORDENUMPROC"}, {"ToAsciiA"}, {"ImmGetContextA"}, {"wszDIARESIS"}, {"PFNLOGA"},
}, function(name, c) t.eq(name, _G[c[1]], nil) end)
t.eq("REGISTERWORD makes REGISTERWORDA values", tostring(REGISTERWORD(1)):match("^%((%w+)%)"), "REGISTERWORDA")

-- Callback types of the unit.
t.callback_types({
  "IMCENUMPROC", "REGISTERWORDENUMPROCA", "REGISTERWORDENUMPROCW", "PFNLOG",
  "fpCreateIFECommonInstanceType", "fpCreateIFELanguageInstanceType", "fpCreateIFEDictionaryInstanceType",
  "INTERACTION_CONTEXT_OUTPUT_CALLBACK", "INTERACTION_CONTEXT_OUTPUT_CALLBACK2",
})
t.check("a callback object prints its type", tostring(IMCENUMPROC(function() end)):find("^IMCENUMPROC: ") ~= nil)

-- Synthetic input records: the union members share their storage.
local inputs = INPUT(2)
t.check("INPUT elements print their type", tostring(inputs[1]):find("^%(INPUT%)") ~= nil)
t.eq("element 1 is 40 bytes on", addr(inputs[1]) - addr(inputs), 40)
local x = inputs[0]
x.type = INPUT_KEYBOARD
x.ki.wVk = 65
t.eq("ki and mi share the union", x.mi.dx, 65)
t.eq("the union follows type", addr(x.ki) - addr(x), 8)
t.eq("ki is a KEYBDINPUT reference", getmetatable(x.ki), KEYBDINPUT)
t.check("two reads of ki are different userdata", x.ki ~= x.ki)
x.mi.dwExtraInfo = 77
x.ki = KEYBDINPUT(1)
t.eq("assigning a KEYBDINPUT copies 24 bytes", x.mi.dwExtraInfo, 77)
t.eq("and clears its own bytes", x.mi.dx, 0)
t.eq("the type field stores 32 bits", memtostr(x, 4), "\1\0\0\0")
t.raises("assigning nil to a union member", function() x.hi = nil end, "null dereference attempted", false)
t.each("field", {
  {"KEYBDINPUT.wVk keeps 16 bits", KEYBDINPUT, "wVk", 65601, 65},
  {"KEYBDINPUT.wVk is unsigned", KEYBDINPUT, "wVk", -1, 65535},
  {"KEYBDINPUT.wVk from the VK_F table", KEYBDINPUT, "wVk", VK_F, 0},
  {"MOUSEINPUT.mouseData is unsigned", MOUSEINPUT, "mouseData", -120, 4294967176},
  {"MOUSEINPUT.dx is signed", MOUSEINPUT, "dx", -5, -5},
  {"MOUSEINPUT.time is unsigned", MOUSEINPUT, "time", -1, 4294967295},
  {"MOUSEMOVEPOINT.dwExtraInfo keeps 64 bits", MOUSEMOVEPOINT, "dwExtraInfo", -1, -1},
  {"LASTINPUTINFO starts at 0", LASTINPUTINFO, "dwTime", nil, 0},
  {"DEADKEY.wchComposed reads signed", DEADKEY, "wchComposed", 65535, -1},
  {"DEADKEY.uFlags reads unsigned", DEADKEY, "uFlags", 65535, 65535},
  {"KBDNLSTABLES.NumOfMouseVKey is signed", KBDNLSTABLES, "NumOfMouseVKey", 4294967295, -1},
  {"KBDNLSTABLES.NumOfVkToF is unsigned", KBDNLSTABLES, "NumOfVkToF", -1, 4294967295},
  {"VSC_VK.Vk is 16 bits", VSC_VK, "Vk", 65601, 65},
  {"RAWMOUSE.lLastX is signed", RAWMOUSE, "lLastX", -5, -5},
  {"RAWMOUSE.ulExtraInformation is unsigned", RAWMOUSE, "ulExtraInformation", -1, 4294967295},
  {"RAWINPUTHEADER.wParam keeps 64 bits", RAWINPUTHEADER, "wParam", -1, -1},
  {"INPUT_MESSAGE_SOURCE.deviceType is signed", INPUT_MESSAGE_SOURCE, "deviceType", 0xFFFFFFFF, -1},
  {"RID_DEVICE_INFO_MOUSE.fHasHorizontalWheel is an integer", RID_DEVICE_INFO_MOUSE, "fHasHorizontalWheel", true, 0},
  {"TOUCHINPUT.x is signed", TOUCHINPUT, "x", -3, -3},
  {"TOUCHINPUT.dwExtraInfo keeps 64 bits", TOUCHINPUT, "dwExtraInfo", -1, -1},
  {"GESTUREINFO.ullArguments keeps 64 bits", GESTUREINFO, "ullArguments", 1 << 63, 1 << 63},
  {"IMEMENUITEMINFOW.dwItemData is 32 bits", IMEMENUITEMINFOW, "dwItemData", -1, 4294967295},
  {"IMEDLG.nTabId is signed", IMEDLG, "nTabId", -1, -1},
  {"IMEKMSKMP.cKeyList is signed", IMEKMSKMP, "cKeyList", -1, -1},
  {"IMEKMS.cKeyList is unsigned", IMEKMS, "cKeyList", -1, 4294967295},
  {"INPUTCONTEXT.fOpen takes true as 0", INPUTCONTEXT, "fOpen", true, 0},
  {"INPUTCONTEXT.fdwConversion is unsigned", INPUTCONTEXT, "fdwConversion", -1, 4294967295},
  {"TRANSMSG.wParam keeps 64 bits", TRANSMSG, "wParam", -1, -1},
  {"IMECHARINFO.wch reads signed", IMECHARINFO, "wch", 0x8BD5, -29739},
  {"IMECHARINFO.wch from a negative value", IMECHARINFO, "wch", -29739, -29739},
  {"IMEAPPLETCFG.langID keeps 16 bits", IMEAPPLETCFG, "langID", 65536, 0},
  {"IMEAPPLETCFG.lReserved1 keeps 64 bits", IMEAPPLETCFG, "lReserved1", -1, -1},
  {"POINTER_INFO.pointerType is signed", POINTER_INFO, "pointerType", 4294967295, -1},
  {"POINTER_INFO.pointerFlags is unsigned", POINTER_INFO, "pointerFlags", -1, 4294967295},
  {"POINTER_INFO.PerformanceCount keeps 64 bits", POINTER_INFO, "PerformanceCount", -1, -1},
  {"INPUT_INJECTION_VALUE.page keeps 16 bits", INPUT_INJECTION_VALUE, "page", 65537, 1},
  {"INPUT_INJECTION_VALUE.value is signed", INPUT_INJECTION_VALUE, "value", -5, -5},
  {"INPUT_TRANSFORM fields are floats", INPUT_TRANSFORM, "_11", 1.5, 1.5},
  {"INPUT_TRANSFORM integer becomes a float", INPUT_TRANSFORM, "_44", 3, 3.0},
  {"XINPUT_VIBRATION keeps 16 bits", XINPUT_VIBRATION, "wRightMotorSpeed", 65536, 0},
  {"XINPUT_VIBRATION is unsigned", XINPUT_VIBRATION, "wLeftMotorSpeed", -1, 65535},
  {"XINPUT_KEYSTROKE.Unicode reads signed", XINPUT_KEYSTROKE, "Unicode", 0xFFFF, -1},
  {"XINPUT_GAMEPAD.sThumbLX is signed", XINPUT_GAMEPAD, "sThumbLX", 0x8000, -32768},
  {"INTERACTION_CONTEXT_OUTPUT.interactionFlags is unsigned", INTERACTION_CONTEXT_OUTPUT, "interactionFlags", -1, 4294967295},
  {"INTERACTION_CONTEXT_OUTPUT.interactionId is signed", INTERACTION_CONTEXT_OUTPUT, "interactionId", 4294967295, -1},
  {"INTERACTION_CONTEXT_OUTPUT.x is single precision", INTERACTION_CONTEXT_OUTPUT, "x", 0.1, 0.10000000149011612},
  {"CROSS_SLIDE_PARAMETER.distance is a float", CROSS_SLIDE_PARAMETER, "distance", 2, 2.0},
}, function(name, c)
  local v = c[2](1)
  if c[4] ~= nil then v[c[3]] = c[4] end
  t.eq(name, v[c[3]], c[5])
end)

-- Handle types store addresses only.
local layouts = HKL(2)
layouts[0] = 12345
t.eq("an integer stores NULL in an HKL", addr(layouts[0]), 0)
layouts[1] = XINPUT_DLL_A
t.check("a light userdata is stored", layouts[1] == XINPUT_DLL_A)
local ctx = HIMC(2)
t.check("HIMC elements start NULL", addr(ctx[0]) == 0 and addr(~ctx) == 0)

-- Keyboard layout tables.
local tables = KBDTABLES()
t.check("pointer fields are typed references", tostring(tables.pCharModifiers):find("^%(MODIFIERS%)") ~= nil)
t.raises("a NULL pointer field cannot be followed", function() return tables.pCharModifiers.wMaxModBits end,
  "null dereference attempted", false)
local deadkeys = DEADKEY(3)
tables.pDeadKey = deadkeys
t.eq("pDeadKey indexes by 8 bytes", addr(tables.pDeadKey[2]) - addr(deadkeys), 16)
t.eq("pVkToWchars is typed VK_TO_WCHARS1", getmetatable(VK_TO_WCHAR_TABLE(1).pVkToWchars), VK_TO_WCHARS1)
tables.dwType = 4
local holder = RAWINPUTDEVICE(1)
holder.hwndTarget = tables -- keeps the record's address as a light userdata
t.eq("getters accept a light userdata", KBDTABLES.get_dwType(holder.hwndTarget), 4)

-- Raw input unions.
local ri = RAWINPUT()
t.eq("the named union has no key", ri.data, nil)
t.check("the three members share one address", addr(ri.data_mouse) == addr(ri.data_keyboard)
  and addr(ri.data_hid) == addr(ri) + 24)
ri.data_keyboard.VKey = 65
t.eq("VKey is the fourth 16-bit word of the union", ri.data_mouse.usButtonData, 65)
local rm = RAWMOUSE()
rm.ulButtons = (120 << 16) | 1024
t.check("ulButtons splits into its halves", rm.usButtonFlags == 1024 and rm.usButtonData == 120)
local di = RID_DEVICE_INFO()
di.mouse.dwId = 9
t.check("the device info union", di.keyboard.dwType == 9 and di.hid.dwVendorId == 9)
t.eq("RAWHID has no key for its reports", RAWHID().bRawData, nil)

-- Touch, gestures and COM class types.
local gi = GESTUREINFO()
t.eq("ptsLocation is a POINTS reference", getmetatable(gi.ptsLocation), POINTS)
gi.ptsLocation.x = -1
t.eq("through the reference", GESTUREINFO.get_ptsLocation(gi).x, -1)
local ip = InertiaProcessor(16)
t.eq("a COM class reads nothing", ip.anything, nil)
ip.x = 1
t.eq("and ignores assignments", memtostr(ip, 1), "\0")
t.eq("its elements step by one byte", addr(ip[3]) - addr(ip), 3)
t.check("it prints its name", tostring(CActiveIMM()):find("^%(CActiveIMM%)") ~= nil)
t.eq("class types share newindex_ignore", InkD2DRenderer.__newindex, InertiaProcessor.__newindex)

-- Input Method Manager records.
local w = WDD(1)
w.wReadPos = 7
t.eq("wCompPos shares wReadPos", w.wCompPos, 7)
w.fAutoCorrect = 3
t.check("a flag keeps one bit", w.fAutoCorrect == 1 and w.fPhrase == 0 and w.Anonymous3 == 0)
w.Anonymous3 = 1023
t.check("the 10-bit filler", w.Anonymous3 == 1023 and w.fAutoCorrect == 1)
w.Anonymous3 = 1024
t.eq("1024 stores 0", w.Anonymous3, 0)
local word = IMEWRD(1)
word.ulPos = 131073
t.check("ulPos splits into nPos1 and nPos2", word.nPos1 == 1 and word.nPos2 == 2)
local m = MORRSLT(1)
t.eq("a NULL pWDD is a reference, not nil", getmetatable(m.pWDD), WDD)
local wdds = WDD(3)
m.pWDD = wdds
t.eq("pWDD steps by #WDD", addr(m.pWDD[2]) - addr(wdds), 48)
m.pwchRead = 99
t.eq("pwchComp shares pwchRead", addr(m.pwchComp), 99)
local dp = IMEDP(1)
t.eq("the two words follow each other", addr(dp.wrdModifiee) - addr(dp.wrdModifier), 44)
local pt = POSTBL(2)
pt[1].szName = 0x0102030405060708
t.eq("POSTBL is packed: szName directly after nPos", memtostr(pt, 20):sub(13, 20), "\8\7\6\5\4\3\2\1")
local dlg = IMEDLG(1)
dlg.hwnd = 0x0A0B0C0D
t.eq("IMEDLG.hwnd follows cbIMEDLG", memtostr(dlg, 8):sub(5, 8), "\x0D\x0C\x0B\x0A")
local mi = IMEMENUITEMINFOW(1)
mi.hbmpItem = 5
t.eq("hbmpItem lies behind the text array", memtostr(mi, 208):byte(201), 5)
local ic = INPUTCONTEXT(1)
t.eq("the font union has no key", ic.lfFont, nil)
t.check("both font views share one address", addr(ic.lfFont_A) == addr(ic.lfFont_W)
  and getmetatable(ic.lfFont_A) == LOGFONTA and getmetatable(ic.lfFont_W) == LOGFONTW)
t.eq("cfCompForm is a COMPOSITIONFORM", getmetatable(ic.cfCompForm), COMPOSITIONFORM)
t.eq("hCompStr is a light userdata", type(ic.hCompStr), "userdata")
t.eq("APPLETIDLIST.pIIDList has no metatable", getmetatable(APPLETIDLIST(1).pIIDList), nil)
t.eq("lpFarEastInfo is typed", getmetatable(IMESTRINGCANDIDATEINFO(1).lpFarEastInfo), IMEFAREASTINFO)
t.eq("no key reaches a trailing array", IMESTRINGCANDIDATEINFO(1).lpwstr, nil)

-- Pointer and XInput records.
local touch = POINTER_TOUCH_INFO(2)
t.eq("pointerInfo is the start of the record", addr(touch.pointerInfo), addr(touch))
t.eq("pointerInfo is a POINTER_INFO", getmetatable(touch.pointerInfo), POINTER_INFO)
t.eq("elements step by 144 bytes", addr(touch[1]) - addr(touch), 144)
t.eq("rcContact is a RECT", getmetatable(touch.rcContact), RECT)
t.check("INPUT_TRANSFORM shares the float matrix newindex", rawequal(INPUT_TRANSFORM.__newindex, D2D_MATRIX_4X4_F.__newindex))
local state = XINPUT_STATE(1)
t.eq("Gamepad lies after dwPacketNumber", addr(state.Gamepad) - addr(state), 4)
state.Gamepad.wButtons = 1
t.eq("writing through Gamepad", memtostr(state, 5):byte(5), 1)
local caps = XINPUT_CAPABILITIES(1)
t.eq("Vibration is the last 4 bytes", addr(caps.Vibration) - addr(caps), 16)

-- Interaction context output: the argument union.
local out = INTERACTION_CONTEXT_OUTPUT(1)
out.arguments_tap.count = 7
t.eq("the argument records overlay each other", out.arguments_crossSlide.flags, 7)
t.eq("the union follows y", addr(out.arguments_manipulation.delta) - addr(out), 20)
t.eq("the named union has no key", out.arguments, nil)
t.eq("x reads a float", math.type(out.x), "float")

-- Wrappers that change nothing outside the process.
t.eq("GetKeyState gives a signed 16-bit integer", math.type(GetKeyState(VK_SHIFT)), "integer")
t.check("GetKeyState lies in 16 bits", GetKeyState(VK_CAPITAL) >= -32768 and GetKeyState(VK_CAPITAL) < 32768)
t.check("GetDoubleClickTime is positive", GetDoubleClickTime() > 0)
t.check("GetKBCodePage is positive", GetKBCodePage() > 0)
local list = HKL(4)
local count = GetKeyboardLayoutList(4, list)
t.check("GetKeyboardLayoutList fills an HKL array", count >= 1 and type(list[0]) == "userdata" and addr(list[0]) ~= 0)
t.eq("ReleaseCapture ignores its arguments", type(ReleaseCapture(1, 2)), "boolean")
t.raises("DragDetect needs a point", function() return DragDetect(nil, nil) end, "null dereference attempted", false)
t.raises("DragDetect with an integer point", function() return DragDetect(nil, 5) end, "null dereference attempted", false)
local devices = UINT(1)
t.eq("GetRawInputDeviceList counts devices", GetRawInputDeviceList(nil, devices, #RAWINPUTDEVICELIST), 0)
t.eq("GetCurrentInputMessageSource fills its record", type(GetCurrentInputMessageSource(INPUT_MESSAGE_SOURCE(1))), "boolean")
t.eq("XInputGetState of an absent pad", XInputGetState(0, XINPUT_STATE(1)), ERROR_DEVICE_NOT_CONNECTED)
t.eq("XInputGetCapabilities of an absent pad", XInputGetCapabilities(3, XINPUT_FLAG_GAMEPAD, XINPUT_CAPABILITIES(1)),
  ERROR_DEVICE_NOT_CONNECTED)

t.done()
