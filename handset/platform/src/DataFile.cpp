#include "handscene/platform/DataFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handscene {

namespace {

// The new file of a save: beside the name, hidden, unique to this save.
std::string temporaryPattern(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, base) + "." + path.substr(base) + ".XXXXXX";
}

}

DataFile::DataFile(const std::string& path, Mode mode) : m_path(path)
{
    if (mode == Mode::Read) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_failure = "cannot open " + path;
            return;
        }
        struct stat info;
        if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            m_failure = path + " is not a regular file";
        }
        return;
    }
    struct stat old;
    const bool exists = lstat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        m_failure = path + " is not a regular file";
        return;
    }
    std::string pattern = temporaryPattern(path);
    m_fd = mkostemp(pattern.data(), O_CLOEXEC); // created exclusively: never a link's target
    if (m_fd < 0) {
        m_failure = "cannot open " + path;
        return;
    }
    m_temporary = pattern;
    // A replaced file keeps its permissions; a new one is the user's to read and write.
    fchmod(m_fd, exists && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0644);
}

DataFile::~DataFile()
{
    if (!m_temporary.empty())
        m_writeFailed = true; // never closed: thrown away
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

std::uint64_t DataFile::size() const
{
    struct stat info;
    return isOpen() && fstat(m_fd, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

bool DataFile::readAt(std::uint64_t offset, void* data, std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (isOpen() && done < size) {
        const ssize_t r = ::pread(m_fd, bytes + done, size - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return isOpen();
}

bool DataFile::writeAll(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (isOpen() && done < size) {
        const ssize_t r = ::write(m_fd, bytes + done, size - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            m_writeFailed = true;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return isOpen();
}

bool DataFile::close()
{
    if (m_fd < 0)
        return false;
    if (!m_temporary.empty())
        return commitSave();
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

bool DataFile::commitSave()
{
    bool saved = !m_writeFailed && fsync(m_fd) == 0;
    saved = ::close(m_fd) == 0 && saved;
    m_fd = -1;
    saved = saved && ::rename(m_temporary.c_str(), m_path.c_str()) == 0;
    if (!saved)
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return saved;
}

}
