#pragma once

#include <QImage>
#include <cstdio>
#include <functional>

// The C++ source that the picture makers write while the program is built, for the program to
// carry what they drew.

// Writes `path`: a line saying that `maker` wrote it, then what `body` writes. False, with the
// reason on standard error, when the file cannot be written.
bool WriteBuiltSource(const char* maker, const char* path,
                      const std::function<void(std::FILE*)>& body);

// The picture's pixels, row by row, as the elements of a std::uint32_t array.
void WritePixelElements(std::FILE* out, const QImage& picture);
