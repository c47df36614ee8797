#ifndef OMBRIX_M3G_PTRCOMPARE_H
#define OMBRIX_M3G_PTRCOMPARE_H

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>

namespace ombrix_m3g {

// Orders two addresses by their bytes in memory order, least significant first, as unsigned
// values: the first differing byte decides. The renderer draws an appearance's users in this
// order.
inline bool addressBytesLess(const void* a, const void* b)
{
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    for (unsigned i = 0; i < sizeof(uintptr_t); ++i, x >>= 8, y >>= 8) {
        const unsigned bx = unsigned(x & 0xFF);
        const unsigned by = unsigned(y & 0xFF);
        if (bx != by)
            return bx < by;
    }
    return false;
}

template <class T>
struct SharedPtrCompare {
    bool operator()(const boost::shared_ptr<T>& a, const boost::shared_ptr<T>& b) const
    {
        return addressBytesLess(a.get(), b.get());
    }
};

// Locks both keys first, so an expired key ranks as a null pointer.
template <class T>
struct WeakPtrCompare {
    bool operator()(const boost::weak_ptr<T>& a, const boost::weak_ptr<T>& b) const
    {
        return addressBytesLess(a.lock().get(), b.lock().get());
    }
};

// The same order on plain addresses, for keys captured while their object was alive.
struct AddressCompare {
    bool operator()(const void* a, const void* b) const { return addressBytesLess(a, b); }
};

}

#endif
