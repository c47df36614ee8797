/*
 * Writes diagnostic text. In the desktop build each call writes one line to standard output and
 * flushes it; otherwise printLine writes through std::cout and the three field functions ignore
 * their arguments and write an empty line.
 */
#include "ombrix_m3g/Print.h"
#include "ombrix_m3g/Variant.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

namespace ombrix_m3g {

#ifdef OMBRIX_M3G_DESKTOP

void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printField(const char* format, ...)
{
    char line[PRINT_LINE_SIZE];
    va_list args;
    va_start(args, format);
    // Output past PRINT_LINE_SIZE - 1 characters is cut off.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    printLine(line);
}

void printFieldBytes(const char* bytes, size_t length)
{
    std::fwrite(bytes, 1, std::min(length, size_t(PRINT_LINE_SIZE - 1)), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printFieldWhole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // A va_list can be traversed only once, so the length is measured on a copy; a negative result
    // from a bad format leaves a one-byte buffer and prints an empty line.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> line(length > 0 ? size_t(length) + 1 : 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    printLine(line.data());
}

#else

void printLine(const char* text)
{
    std::cout << text << std::endl;
}

void printField(const char*, ...)
{
    printLine("");
}

void printFieldBytes(const char*, size_t)
{
    printLine("");
}

void printFieldWhole(const char*, ...)
{
    printLine("");
}

#endif

}
