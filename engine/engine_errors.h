#pragma once

// Exceptions that end a run early. Everything else the engine reports by result codes,
// warnings in Messages, or the break flag.

#include <stdexcept>

// Byte code that the compiler cannot produce: an operand past the end of the code, a list
// index outside its list, a stack underflow or overflow, a jump before the start. Raised
// instead of reading or writing out of bounds.
class RMalformedCode : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// An arithmetic result that overflowed, divided by zero or was an invalid operation. The
// run stops at the faulting instruction; the stack, the variables, WarningCount and
// Messages stay as they were before it.
class RFloatingPointFault : public std::runtime_error {
public:
    enum class FaultKind { Overflow, DivisionByZero, InvalidOperation };

    explicit RFloatingPointFault(FaultKind kind);

    FaultKind Kind() const noexcept { return FaultKind_; }

    // "Floating point overflow", "Floating point division by zero" or
    // "Invalid floating point operation".
    static const char* MessageOf(FaultKind kind) noexcept;

private:
    FaultKind FaultKind_;
};
