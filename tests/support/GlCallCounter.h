#ifndef OMBRIX_TEST_GLCALLCOUNTER_H
#define OMBRIX_TEST_GLCALLCOUNTER_H

#include <string>

namespace ombrix_test {

// Counts the calls that the code under test makes to a few OpenGL ES entry points: the test
// binary defines those entry points itself, counts, and forwards each call to the real one.
namespace glCalls {
void reset();
int count(const std::string& name);
int total();
// Draw calls of either kind.
int draws();
}

}

#endif
