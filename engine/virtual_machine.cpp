#include "engine/equation_eval.h"

int REquationEval::Run() {
    StackTop = 0;
    return 0;
}

void REquationEval::Warn(int, const char*) {}
void REquationEval::PrintValue(int, double) {}
