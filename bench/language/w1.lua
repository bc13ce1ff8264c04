-- W1 loop and arithmetic; every number is a float, as in the calculator.
local N = tonumber(arg[1]) + 0.0
local I, S = 0.0, 0.0
while I < N do
    S = S + I * 0.5 - I / 3.0
    I = I + 1.0
end
print(string.format("%.15g", S))
