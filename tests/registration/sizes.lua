-- Every type of the size table has that size after registration.
local t = require("testing")

local path = os.getenv("VANDREL_TEST_DATA") .. "\\sizes.tsv"
local rows, wrong, missing = 0, {}, {}
for line in io.lines(path) do
  local name, size = line:match("^(%S+)\t(%d+)$")
  if name then
    rows = rows + 1
    local T = _G[name]
    if type(T) ~= "table" or not getmetatable(T) then
      missing[#missing + 1] = name
    elseif #T ~= tonumber(size) then
      wrong[#wrong + 1] = name .. " " .. #T .. " (" .. size .. ")"
    end
  end
end
t.eq("rows read", rows, 9802)
t.eq("types present", table.concat(missing, " "), "")
t.eq("sizes", table.concat(wrong, ", "), "")
t.done()
