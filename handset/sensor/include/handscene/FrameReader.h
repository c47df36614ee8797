#ifndef HANDSCENE_FRAMEREADER_H
#define HANDSCENE_FRAMEREADER_H

#include "handscene/AccelFrame.h"

#include <algorithm>
#include <cstring>

namespace handscene {

// Assembles the next frame of the byte-stuffed stream from `source` (anything with the
// serial port's read(buffer, n) and readByte(byte*)). Only the first read that returns bytes
// is searched for the marker; the bytes before it are dropped. Returns kAccelFrameSize once
// `frame` holds a whole frame, else the result of the read that ended it: 0 when the device
// went silent, negative on a read error. A frame cut right after an escape byte ends the same
// way, without using the missing byte.
template <class Source>
int readFrame(Source& source, AccelFrame& frame)
{
    uint8_t* const buffer = frame.data();
    int pos = 0;
    int need = kAccelFrameSize;
    bool synchronised = false;
    while (need >= 1) {
        int n = source.read(buffer + pos, need);
        if (n <= 0)
            return n;
        if (!synchronised) {
            uint8_t* const first = buffer + pos;
            uint8_t* const marker = std::find(first, first + n, kFrameMarker);
            if (marker == first + n)
                continue;
            const int skipped = static_cast<int>(marker - first);
            std::memmove(first, marker, static_cast<size_t>(n - skipped));
            n -= skipped;
            synchronised = true;
        }
        for (int k = pos; k < pos + n; ++k) {
            if (buffer[k] != kFrameEscape)
                continue;
            if (k == pos + n - 1) {
                uint8_t next = 0;
                const int r = source.readByte(&next);
                if (r <= 0)
                    return r;
                buffer[k] = static_cast<uint8_t>(next ^ kEscapeFlip);
            } else {
                buffer[k] = static_cast<uint8_t>(buffer[k + 1] ^ kEscapeFlip);
                std::memmove(buffer + k + 1, buffer + k + 2, static_cast<size_t>(pos + n - k - 2));
                --n;
            }
        }
        pos += n;
        need -= n;
    }
    return kAccelFrameSize;
}

}

#endif
