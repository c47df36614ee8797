/*
 * Writes the bytes to a new uniquely named file in /tmp and deletes it on destruction.
 */
#include "TempFile.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace ombrix_test {

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix)
{
    std::string pattern = "/tmp/ombrix-test-XXXXXX" + suffix;
    // The suffix length tells mkstemps how many trailing characters to keep after the X's.
    const int fd = mkstemps(&pattern[0], int(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("TempFile: cannot create " + pattern);
    m_path = pattern;
    size_t written = 0;
    // write may store fewer bytes than asked, so it loops until every byte is out.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("TempFile: cannot write " + m_path);
        }
        written += size_t(n);
    }
    close(fd);
}

TempFile::~TempFile()
{
    std::remove(m_path.c_str());
}

}
