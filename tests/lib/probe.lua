-- Writes "ready" once a window can be created on the desktop.
local out = assert(io.open(os.getenv("VANDREL_PROBE"), "w"))
local hwnd = CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 1, 1, nil, nil, hInstance, nil)
out:write(tostring(hwnd):match("^userdata: 0+$") and "not ready" or "ready")
out:close()
