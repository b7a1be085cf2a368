-- GDI structure and callback types: bitmaps, colours, metafiles, text
-- metrics, pens, brushes, fonts, device modes, glyph outlines, gradients and
-- enhanced-metafile records.
local t = require("testing")

local function addr(v) return tonumber(tostring(v):match("(%x+)$"), 16) end

t.each("size of", {
  {"MONITORINFOEXA", MONITORINFOEXA, 72}, {"MONITORINFOEXW", MONITORINFOEXW, 104}, {"XFORM", XFORM, 24},
  {"BITMAP", BITMAP, 32}, {"RGBTRIPLE", RGBTRIPLE, 3}, {"RGBQUAD", RGBQUAD, 4}, {"CIEXYZ", CIEXYZ, 12},
  {"CIEXYZTRIPLE", CIEXYZTRIPLE, 36}, {"BITMAPCOREHEADER", BITMAPCOREHEADER, 12}, {"BITMAPINFOHEADER", BITMAPINFOHEADER, 40},
  {"BITMAPV4HEADER", BITMAPV4HEADER, 108}, {"BITMAPV5HEADER", BITMAPV5HEADER, 124}, {"BITMAPINFO", BITMAPINFO, 44},
  {"BITMAPCOREINFO", BITMAPCOREINFO, 16}, {"BITMAPFILEHEADER", BITMAPFILEHEADER, 14},
  {"HANDLETABLE", HANDLETABLE, 8}, {"METARECORD", METARECORD, 8}, {"METAHEADER", METAHEADER, 18},
  {"ENHMETARECORD", ENHMETARECORD, 12}, {"ENHMETAHEADER", ENHMETAHEADER, 108}, {"TEXTMETRICA", TEXTMETRICA, 56},
  {"TEXTMETRICW", TEXTMETRICW, 60}, {"NEWTEXTMETRICA", NEWTEXTMETRICA, 72}, {"NEWTEXTMETRICW", NEWTEXTMETRICW, 76},
  {"PELARRAY", PELARRAY, 20}, {"LOGBRUSH", LOGBRUSH, 16}, {"LOGBRUSH32", LOGBRUSH32, 12}, {"LOGPEN", LOGPEN, 16},
  {"EXTLOGPEN", EXTLOGPEN, 32}, {"EXTLOGPEN32", EXTLOGPEN32, 28}, {"PALETTEENTRY", PALETTEENTRY, 4},
  {"LOGPALETTE", LOGPALETTE, 8}, {"LOGFONTA", LOGFONTA, 60}, {"LOGFONTW", LOGFONTW, 92}, {"ENUMLOGFONTA", ENUMLOGFONTA, 156},
  {"ENUMLOGFONTW", ENUMLOGFONTW, 284}, {"ENUMLOGFONTEXA", ENUMLOGFONTEXA, 188}, {"ENUMLOGFONTEXW", ENUMLOGFONTEXW, 348},
  {"PANOSE", PANOSE, 10}, {"EXTLOGFONTA", EXTLOGFONTA, 192}, {"EXTLOGFONTW", EXTLOGFONTW, 320},
  {"DEVMODEA", DEVMODEA, 156}, {"DEVMODEW", DEVMODEW, 220}, {"DISPLAY_DEVICEA", DISPLAY_DEVICEA, 424},
  {"DISPLAY_DEVICEW", DISPLAY_DEVICEW, 840}, {"RGNDATAHEADER", RGNDATAHEADER, 32}, {"RGNDATA", RGNDATA, 36},
  {"ABC", ABC, 12}, {"ABCFLOAT", ABCFLOAT, 12}, {"OUTLINETEXTMETRICA", OUTLINETEXTMETRICA, 232},
  {"OUTLINETEXTMETRICW", OUTLINETEXTMETRICW, 232}, {"POLYTEXTA", POLYTEXTA, 56}, {"FIXED", FIXED, 4}, {"MAT2", MAT2, 16},
  {"GLYPHMETRICS", GLYPHMETRICS, 20}, {"POINTFX", POINTFX, 8}, {"TTPOLYCURVE", TTPOLYCURVE, 12},
  {"TTPOLYGONHEADER", TTPOLYGONHEADER, 16}, {"GCP_RESULTSA", GCP_RESULTSA, 64}, {"RASTERIZER_STATUS", RASTERIZER_STATUS, 6},
  {"WCRANGE", WCRANGE, 4}, {"GLYPHSET", GLYPHSET, 20}, {"DESIGNVECTOR", DESIGNVECTOR, 72}, {"AXISINFOA", AXISINFOA, 24},
  {"AXISINFOW", AXISINFOW, 40}, {"AXESLISTA", AXESLISTA, 392}, {"AXESLISTW", AXESLISTW, 648},
  {"ENUMLOGFONTEXDVA", ENUMLOGFONTEXDVA, 260}, {"ENUMLOGFONTEXDVW", ENUMLOGFONTEXDVW, 420}, {"TRIVERTEX", TRIVERTEX, 16},
  {"GRADIENT_TRIANGLE", GRADIENT_TRIANGLE, 12}, {"GRADIENT_RECT", GRADIENT_RECT, 8}, {"BLENDFUNCTION", BLENDFUNCTION, 4},
  {"DIBSECTION", DIBSECTION, 104}, {"COLORADJUSTMENT", COLORADJUSTMENT, 24}, {"KERNINGPAIR", KERNINGPAIR, 8},
  {"EMR", EMR, 8}, {"ABORTPATH", ABORTPATH, 8}, {"EMRTEXT", EMRTEXT, 40}, {"EMRARC", EMRARC, 40},
  {"EMRGDICOMMENT", EMRGDICOMMENT, 16}, {"EMRSETPALETTEENTRIES", EMRSETPALETTEENTRIES, 24},
  {"EMRMODIFYWORLDTRANSFORM", EMRMODIFYWORLDTRANSFORM, 36},
}, function(name, c) t.eq(name, #c[2], c[3]) end)

t.each("stride of", {
  {"BITMAPFILEHEADER", BITMAPFILEHEADER, 14}, {"METAHEADER", METAHEADER, 18}, {"PANOSE", PANOSE, 10},
  {"HANDLETABLE", HANDLETABLE, 8}, {"METARECORD", METARECORD, 8}, {"TTPOLYCURVE", TTPOLYCURVE, 12},
  {"RGBTRIPLE", RGBTRIPLE, 3}, {"EMREOF", EMREOF, 20},
}, function(name, c)
  local v = c[2](3)
  t.eq(name, addr(v[2]) - addr(v), 2 * c[3])
end)

t.each("alias", {
  {"MONITORINFOEX", MONITORINFOEX, MONITORINFOEXA}, {"TEXTMETRIC", TEXTMETRIC, TEXTMETRICA},
  {"NEWTEXTMETRIC", NEWTEXTMETRIC, NEWTEXTMETRICA}, {"LOGFONT", LOGFONT, LOGFONTA}, {"ENUMLOGFONT", ENUMLOGFONT, ENUMLOGFONTA},
  {"ENUMLOGFONTEX", ENUMLOGFONTEX, ENUMLOGFONTEXA}, {"EXTLOGFONT", EXTLOGFONT, EXTLOGFONTA}, {"DEVMODE", DEVMODE, DEVMODEA},
  {"DISPLAY_DEVICE", DISPLAY_DEVICE, DISPLAY_DEVICEA}, {"OUTLINETEXTMETRIC", OUTLINETEXTMETRIC, OUTLINETEXTMETRICA},
  {"POLYTEXT", POLYTEXT, POLYTEXTA}, {"GCP_RESULTS", GCP_RESULTS, GCP_RESULTSA}, {"AXISINFO", AXISINFO, AXISINFOA},
  {"AXESLIST", AXESLIST, AXESLISTA}, {"ENUMLOGFONTEXDV", ENUMLOGFONTEXDV, ENUMLOGFONTEXDVA},
}, function(name, c) t.check(name, rawequal(c[2], c[3]), "not the same value") end)
t.check("an alias makes values of the ANSI type", tostring(LOGFONT(1)):find("^%(LOGFONTA%)") ~= nil)
local fonts = LOGFONT(3)
t.eq("LOGFONT(3) holds three 60-byte elements", addr(fonts[3]) - addr(fonts), 180)

t.callback_types({
  "FONTENUMPROCA", "FONTENUMPROCW", "GOBJENUMPROC", "LINEDDAPROC", "LPFNDEVMODE", "LPFNDEVCAPS",
  "MFENUMPROC", "ENHMFENUMPROC", "CFP_ALLOCPROC", "CFP_REALLOCPROC", "CFP_FREEPROC", "READEMBEDPROC",
  "WRITEEMBEDPROC", "GRAYSTRINGPROC", "DRAWSTATEPROC", "MONITORENUMPROC",
})
t.check("a callback object prints its type", tostring(GRAYSTRINGPROC(function() end)):find("^GRAYSTRINGPROC: ") ~= nil)

t.each("field", {
  {"XFORM.eM11 is a float", XFORM, "eM11", 0.5, 0.5}, {"XFORM.eDx from an integer", XFORM, "eDx", 3, 3.0},
  {"XFORM.eDy is single precision", XFORM, "eDy", 0.1, 0.10000000149011612},
  {"XFORM takes a non-number as 0", XFORM, "eM22", "x", 0.0},
  {"RGBQUAD.rgbRed keeps 8 bits", RGBQUAD, "rgbRed", 256, 0}, {"RGBQUAD.rgbRed is unsigned", RGBQUAD, "rgbRed", -1, 255},
  {"BITMAP.bmPlanes is unsigned", BITMAP, "bmPlanes", -1, 65535},
  {"BITMAPINFOHEADER.biHeight is signed", BITMAPINFOHEADER, "biHeight", -100, -100},
  {"BITMAPINFOHEADER.biCompression is unsigned", BITMAPINFOHEADER, "biCompression", -1, 4294967295},
  {"METAHEADER.mtNoParameters is unsigned", METAHEADER, "mtNoParameters", -1, 65535},
  {"ENHMETAHEADER.nHandles keeps 16 bits", ENHMETAHEADER, "nHandles", 70000, 4464},
  {"ENHMETAHEADER.dSignature", ENHMETAHEADER, "dSignature", ENHMETA_SIGNATURE, 1179469088},
  {"TEXTMETRICW.tmFirstChar reads signed", TEXTMETRICW, "tmFirstChar", 65533, -3},
  {"TEXTMETRICW.tmBreakChar", TEXTMETRICW, "tmBreakChar", 32, 32},
  {"TEXTMETRICA.tmFirstChar is an unsigned byte", TEXTMETRICA, "tmFirstChar", -1, 255},
  {"PELARRAY.paRGBs keeps 8 bits", PELARRAY, "paRGBs", 300, 44},
  {"LOGBRUSH.lbHatch keeps 64 bits", LOGBRUSH, "lbHatch", -1, -1},
  {"LOGBRUSH32.lbHatch is 32 bits", LOGBRUSH32, "lbHatch", -1, 4294967295},
  {"LOGFONTA.lfHeight is signed", LOGFONTA, "lfHeight", -12, -12},
  {"LOGFONTA.lfItalic keeps 8 bits", LOGFONTA, "lfItalic", 256, 0},
  {"LOGFONTW.lfItalic is unsigned", LOGFONTW, "lfItalic", -1, 255},
  {"LOGFONTA.lfWeight from a numeric string", LOGFONTA, "lfWeight", "700", 700},
  {"LOGFONTA.lfWeight takes true as 0", LOGFONTA, "lfWeight", true, 0},
  {"DEVMODEW.dmSpecVersion is unsigned", DEVMODEW, "dmSpecVersion", -1, 65535},
  {"DEVMODEW.dmOrientation is signed", DEVMODEW, "dmOrientation", 65535, -1},
  {"ABC.abcA is signed", ABC, "abcA", -5, -5}, {"ABC.abcB is unsigned", ABC, "abcB", -1, 4294967295},
  {"ABCFLOAT.abcfC is single precision", ABCFLOAT, "abcfC", 16777217, 16777216.0},
  {"ABCFLOAT.abcfA from a numeric string", ABCFLOAT, "abcfA", "2.25", 2.25},
  {"OUTLINETEXTMETRICA.otmFiller keeps 8 bits", OUTLINETEXTMETRICA, "otmFiller", 300, 44},
  {"OUTLINETEXTMETRICA.otmEMSquare is unsigned", OUTLINETEXTMETRICA, "otmEMSquare", -1, 4294967295},
  {"OUTLINETEXTMETRICA.otmAscent is signed", OUTLINETEXTMETRICA, "otmAscent", 4294967295, -1},
  {"FIXED.value is signed", FIXED, "value", 65535, -1}, {"FIXED.fract is unsigned", FIXED, "fract", -1, 65535},
  {"GLYPHMETRICS.gmCellIncX is signed", GLYPHMETRICS, "gmCellIncX", 40000, -25536},
  {"POLYTEXTA.n is unsigned", POLYTEXTA, "n", -1, 4294967295},
  {"WCRANGE.wcLow reads signed", WCRANGE, "wcLow", 65535, -1}, {"WCRANGE.cGlyphs is unsigned", WCRANGE, "cGlyphs", -1, 65535},
  {"RASTERIZER_STATUS.wFlags is signed", RASTERIZER_STATUS, "wFlags", 32768, -32768},
  {"TRIVERTEX.Red is unsigned", TRIVERTEX, "Red", -256, 65280},
  {"BLENDFUNCTION.SourceConstantAlpha keeps 8 bits", BLENDFUNCTION, "SourceConstantAlpha", 511, 255},
  {"COLORADJUSTMENT.caContrast is signed", COLORADJUSTMENT, "caContrast", 65436, -100},
  {"GCP_RESULTSA.nGlyphs is unsigned", GCP_RESULTSA, "nGlyphs", -1, 4294967295},
  {"GCP_RESULTSA.nMaxFit is signed", GCP_RESULTSA, "nMaxFit", -1, -1},
  {"EMRSETTEXTCOLOR.crColor is unsigned", EMRSETTEXTCOLOR, "crColor", -1, 4294967295},
  {"EMRRESTOREDC.iRelative is signed", EMRRESTOREDC, "iRelative", -1, -1},
  {"EMRSETMITERLIMIT.eMiterLimit is single precision", EMRSETMITERLIMIT, "eMiterLimit", 0.1, 0.10000000149011612},
}, function(name, c)
  local v = c[2](1)
  v[c[3]] = c[4]
  t.eq(name, v[c[3]], c[5])
end)

-- Packed and overlaid layouts.
local fh = BITMAPFILEHEADER(1)
fh.bfType, fh.bfSize, fh.bfOffBits = 19778, 70, 54
t.eq("BITMAPFILEHEADER is packed to 2 bytes", memtostr(fh, 14), "BM\70\0\0\0\0\0\0\0\54\0\0\0")
local mh = METAHEADER(1)
mh.mtSize = 305419896
t.eq("METAHEADER.mtSize lies at byte 6", memtostr(mh, 10):sub(7, 10), "\x78\x56\x34\x12")
local ntw = NEWTEXTMETRICW(1)
ntw.ntmFlags = 1
t.eq("the ntm fields of the wide record begin at byte 60", memtostr(ntw, 61):byte(61), 1)
local nta = NEWTEXTMETRICA(1)
nta.ntmFlags = 1
t.eq("the ntm fields of the ANSI record begin at byte 56", memtostr(nta, 57):byte(57), 1)
local ht = HANDLETABLE(4)
t.eq("HANDLETABLE has no fields", ht.objectHandle, nil)
t.eq("HANDLETABLE slots are 8 bytes", addr(ht[3]) - addr(ht), 24)
local dm = DEVMODEW(1)
local pos = POINTL(1)
pos.x, pos.y = 1, 2
dm.dmPosition = pos
t.check("dmPosition overlays the printer fields", dm.dmOrientation == 1 and dm.dmPaperSize == 0
  and dm.dmPaperLength == 2 and dm.dmPaperWidth == 0)
dm.dmDisplayOrientation = 65537
t.check("dmDisplayOrientation overlays dmScale and dmCopies", dm.dmScale == 1 and dm.dmCopies == 1)
dm.dmNup = 3
t.eq("dmNup and dmDisplayFlags are one field", DEVMODEW.get_dmDisplayFlags(dm), 3)
t.eq("no key for the device name", dm.dmDeviceName, nil)
local f = FIXED(1)
f.fract, f.value = 1, 2
t.eq("FIXED is fraction then integer word", memtostr(f, 4), "\1\0\2\0")
local otma, otmw = OUTLINETEXTMETRICA(1), OUTLINETEXTMETRICW(1)
t.eq("otmTextMetrics of the ANSI record", getmetatable(otma.otmTextMetrics), TEXTMETRICA)
t.eq("otmTextMetrics of the wide record", getmetatable(otmw.otmTextMetrics), TEXTMETRICW)
t.eq("otmPanoseNumber lies at byte 61", addr(otma.otmPanoseNumber) - addr(otma), 61)
otmw.otmEMSquare = 1
t.eq("otmEMSquare of the wide record lies at byte 96", memtostr(otmw, 97):byte(97), 1)
t.eq("otmpFaceName reads light userdata", addr(otma.otmpFaceName), 0)
local ef = EXTLOGFONTW(1)
local panose = PANOSE(1)
panose.bFamilyType = 7
ef.elfPanose = panose
t.eq("elfPanose copies 10 bytes", ef.elfPanose.bFamilyType, 7)
t.eq("elfLogFont of a wide record is LOGFONTW", getmetatable(ENUMLOGFONTEXW(1).elfLogFont), LOGFONTW)
local dv = ENUMLOGFONTEXDVA(1)
t.eq("elfDesignVector follows the 188-byte record", addr(dv.elfDesignVector) - addr(dv), 188)
local ds = DIBSECTION(1)
t.eq("dsBmih lies 32 bytes in", addr(ds.dsBmih) - addr(ds), 32)
t.raises("assigning nil to a nested field", function() ds.dsBmih = nil end, "null dereference attempted", false)
local v5 = BITMAPV5HEADER(1)
t.eq("bV5Endpoints lies at byte 60", addr(v5.bV5Endpoints) - addr(v5), 60)
t.eq("its green endpoint at byte 72", addr(v5.bV5Endpoints.ciexyzGreen) - addr(v5), 72)
local mi = MONITORINFOEXW(1)
t.check("monitorInfo is the record's MONITORINFO", getmetatable(mi.monitorInfo) == MONITORINFO and addr(mi.monitorInfo) == addr(mi))
t.check("MONITORINFOEXA and W share __newindex", rawequal(MONITORINFOEXA.__newindex, MONITORINFOEXW.__newindex))
t.check("ENHMETARECORD shares __newindex with EMR", rawequal(ENHMETARECORD.__newindex, EMR.__newindex))
local rd = RGNDATA(1)
t.eq("RGNDATA.rdh.rcBound lies 16 bytes in", addr(rd.rdh.rcBound) - addr(rd), 16)
local ellipse = EMRELLIPSE(1)
t.check("emr is the start of every record", addr(ellipse.emr) == addr(ellipse) and getmetatable(ellipse.emr) == EMR)
t.eq("EMRTEXT has no header", EMRTEXT(1).emr, nil)
t.eq("szlExtent is a SIZE", getmetatable(EMRSETVIEWPORTEXTEX(1).szlExtent), SIZE)
t.eq("the comment bytes have no key", EMRGDICOMMENT(1).Data, nil)
local pt = POLYTEXTA(1)
t.eq("a float key reads nil", pt[1.0], nil)
pt[1] = 5
t.eq("an integer key assignment changes nothing", memtostr(pt, 4), "\0\0\0\0")

t.done()
