-- W5 calls: the doubly recursive Fibonacci of N; every number is a float, as in the calculator.
local function fib(n)
    if n < 2 then
        return n
    end
    return fib(n - 1) + fib(n - 2)
end
print(string.format("%.15g", fib(tonumber(arg[1]) + 0.0)))
