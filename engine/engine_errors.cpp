/*
 * Builds the arithmetic fault exception, taking its what() text from the kind; a kind the switch
 * does not return for gets the invalid-operation text.
 */
#include "engine/engine_errors.h"

RFloatingPointFault::RFloatingPointFault(FaultKind kind)
    : std::runtime_error(MessageOf(kind)), FaultKind_(kind) {}

const char* RFloatingPointFault::MessageOf(FaultKind kind) noexcept {
    switch (kind) {
    case FaultKind::Overflow:
        return "Floating point overflow";
    case FaultKind::DivisionByZero:
        return "Floating point division by zero";
    case FaultKind::InvalidOperation:
        break;
    }
    return "Invalid floating point operation";
}
