-- W4 arrays: N passes over a 1000-element array.
local N = tonumber(arg[1]) + 0.0
local A = {}
for J = 1, 1000 do A[J] = 0.0 end
local K = 0.0
while K < N do
    local J = 1.0
    while J <= 1000.0 do
        A[J] = A[J] + J
        J = J + 1.0
    end
    K = K + 1.0
end
print(string.format("%.15g", A[1000]))
