#ifndef HANDSCENE_GESTURETEMPLATEFILE_H
#define HANDSCENE_GESTURETEMPLATEFILE_H

#include "handscene/GestureSample.h"

#include <string>

namespace handscene {

// Template files are text, one sample per line: x, y and z as decimal integers, each followed
// by a space.
constexpr int kMaxTemplateSamples = 300;

// "<dataDirectory>/gsx-<number>.txt".
std::string gestureTemplatePath(const std::string& dataDirectory, int number);

// Whether a file name is a template's, "gsx-<number>.txt".
bool isGestureTemplateName(const std::string& name);

// The samples of a template file, at most kMaxTemplateSamples. Reading stops at the first line
// that is not three integers in the 16-bit range (a last line without a line end counts like
// any other); a file that cannot be read, or is no regular file (a FIFO, a device), gives no
// samples. Neither function ever waits for another process.
GestureSamples loadGestureTemplate(const std::string& path);

// Writes (creates or truncates) a template file. False when it could not be written whole or
// the name belongs to something other than a regular file.
bool saveGestureTemplate(const std::string& path, const GestureSamples& samples);

}

#endif
