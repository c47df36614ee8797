#ifndef OMBRIX_M3G_PRINT_H
#define OMBRIX_M3G_PRINT_H

#include <cstddef>

namespace ombrix_m3g {

// Every debug line of the engine goes through here: the text, an end of line, a flush.
void printLine(const char* text);

// Size of the buffer a debug field line is formatted into; longer lines are cut.
constexpr int PRINT_LINE_SIZE = 85;

// Formats one field line ("Name:   value") into a line buffer and prints it. The handset build
// writes the line without its text, keeping only the line itself.
void printField(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a field line given as bytes, which may hold zero bytes: every one of the first
// `length` bytes, cut to the line buffer like printField. The handset build writes it empty.
void printFieldBytes(const char* bytes, size_t length);

// Like printField, for the few lines that are written whole however long they get.
void printFieldWhole(const char* format, ...) __attribute__((format(printf, 1, 2)));

}

#endif
