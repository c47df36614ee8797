/*
 * A thread wrapper whose construction does nothing and whose run returns zero.
 */
#include "ombrix_m3g/OKThreadWrapper.h"

namespace ombrix_ok {

OKThreadWrapper::OKThreadWrapper() {}
OKThreadWrapper::~OKThreadWrapper() {}
int OKThreadWrapper::run() { return 0; }

}
