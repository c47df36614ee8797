#ifndef OMBRIX_OK_OKTHREADWRAPPER_H
#define OMBRIX_OK_OKTHREADWRAPPER_H

namespace ombrix_ok {

// A thread the engine is written against but never starts.
class OKThreadWrapper {
public:
    OKThreadWrapper();
    virtual ~OKThreadWrapper();
    virtual int run();
};

}

#endif
