-- W2 intrinsics.
local N = tonumber(arg[1]) + 0.0
local sqrt, sin = math.sqrt, math.sin
local I, S = 1.0, 0.0
while I <= N do
    S = S + sqrt(I) + sin(I)
    I = I + 1.0
end
print(string.format("%.15g", S))
