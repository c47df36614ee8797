#include "handscene/platform/DataFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handscene {

DataFile::DataFile(const std::string& path, Mode mode)
{
    const int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT;
    m_fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // A FIFO without a reader, or a device, refuses a non-blocking open for writing.
        m_failure = errno == ENXIO ? path + " is not a regular file" : "cannot open " + path;
        return;
    }
    struct stat info;
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        m_failure = path + " is not a regular file";
        return;
    }
    if (mode == Mode::Write && ftruncate(m_fd, 0) != 0) {
        close();
        m_failure = "cannot open " + path;
    }
}

DataFile::~DataFile()
{
    close();
}

bool DataFile::readPrefix(std::size_t limit, std::vector<std::uint8_t>& bytes, bool& whole)
{
    bytes.clear();
    whole = false;
    // In chunks, so that a generous limit costs nothing for a small file; one byte past the
    // limit tells whether the file goes on.
    std::uint8_t chunk[65536];
    while (isOpen()) {
        const std::size_t want = std::min(sizeof chunk, limit + 1 - bytes.size());
        const ssize_t r = ::read(m_fd, chunk, want);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0) {
            whole = true;
            return true;
        }
        bytes.insert(bytes.end(), chunk, chunk + r);
        if (bytes.size() > limit) {
            bytes.resize(limit);
            return true;
        }
    }
    return false;
}

bool DataFile::writeAll(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (isOpen() && done < size) {
        const ssize_t r = ::write(m_fd, bytes + done, size - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return isOpen();
}

bool DataFile::close()
{
    if (m_fd < 0)
        return false;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

}
