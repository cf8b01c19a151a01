-- The same loop as loop.vel.
local i, n, c, s = 0, 0, 0, ""
while i < 1000000 do
  n = n + i * 3 - 1
  s = "k" .. i
  if i % 7 == 0 then
    c = c + 1
  end
  i = i + 1
end
io.stderr:write(n .. " " .. c .. " " .. s .. "\n")
