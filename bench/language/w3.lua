-- W3 branches; Lua's % floors where the calculator's MOD truncates, alike for I >= 0.
local N = tonumber(arg[1]) + 0.0
local I, C = 0.0, 0.0
while I < N do
    if I % 3.0 == 0.0 then
        C = C + 1.0
    elseif I % 5.0 == 0.0 then
        C = C + 2.0
    else
        C = C - 1.0
    end
    I = I + 1.0
end
print(string.format("%.15g", C))
