-- W3 branches; MOD truncates toward zero like the calculator's (I is never negative here).
local N = tonumber(arg[1]) + 0.0
local fmod = math.fmod
local I, C = 0.0, 0.0
while I < N do
    if fmod(I, 3.0) == 0.0 then
        C = C + 1.0
    elseif fmod(I, 5.0) == 0.0 then
        C = C + 2.0
    else
        C = C - 1.0
    end
    I = I + 1.0
end
print(string.format("%.15g", C))
