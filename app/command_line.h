#pragma once

#include <cstdio>

// The calculator itself reads no arguments; it answers only --help (-h) and --version (-v), as
// a desktop program does, before it opens a window or touches a file. Every other argument is
// left to Qt (-platform, -display...) or ignored. Prints the answer to out and returns true
// when the program should end there.
bool AnswerCommandLine(int argc, char** argv, std::FILE* out);
