#ifndef OMBRIX_TEST_STREAMOVERBYTES_H
#define OMBRIX_TEST_STREAMOVERBYTES_H

#include "M3gWriter.h"
#include "TempFile.h"
#include "ombrix_m3g/M3gObjectInputStream.h"

namespace ombrix_test {

// An M3G stream opened on a temporary file holding the given bytes.
class StreamOverBytes {
public:
    explicit StreamOverBytes(const ombrix_writer::Bytes& bytes) : m_file(bytes)
    {
        stream.open(m_file.path(), std::ios::in | std::ios::binary);
    }

    const std::string& path() const { return m_file.path(); }

private:
    TempFile m_file;

public:
    ombrix_m3g::M3gObjectInputStream stream;
};

}

#endif
