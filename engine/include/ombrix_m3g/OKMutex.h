#ifndef OMBRIX_OK_OKMUTEX_H
#define OMBRIX_OK_OKMUTEX_H

namespace ombrix_ok {

// Marks the places where a scene graph's child list would need guarding. The engine runs on
// one thread in every deliverable, so locking does nothing; code that brackets its accesses
// with lock and unlock stays correct with a real lock.
class OKMutex {
public:
    OKMutex();
    ~OKMutex();
    void lock();
    void unlock();
};

}

#endif
