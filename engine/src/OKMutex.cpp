/*
 * A mutex whose construction, destruction, locking and unlocking all do nothing.
 */
#include "ombrix_m3g/OKMutex.h"

namespace ombrix_ok {

OKMutex::OKMutex() {}
OKMutex::~OKMutex() {}
void OKMutex::lock() {}
void OKMutex::unlock() {}

}
