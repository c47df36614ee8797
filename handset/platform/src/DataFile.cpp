#include "handscene/platform/DataFile.h"
#include "SaveAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handscene {

namespace {

// A save's new file is ".<name>" SAVE_MARKER and SUFFIX_LENGTH of these, beside the name: the
// marker keeps it apart from any copy a person makes.
const char SAVE_MARKER[] = ".handscene-save.";
const char SUFFIX_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::size_t SUFFIX_LENGTH = 6;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool firstSaveOf(const std::string& path)
{
    static std::mutex lock;
    static std::set<std::string> saved;
    const std::lock_guard<std::mutex> guard(lock);
    return saved.insert(path).second;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file named `name` in the folder `dirFd`.
bool stillNamed(int dirFd, const char* name, int fd)
{
    struct stat named;
    struct stat open;
    return fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 && sameFile(named, open);
}

// Creates the new file of a save of `path` under a name no other file has, as open(..., mode)
// creates a file, and locks it until the save closes it: a running save's file is never taken
// for a leftover. Where the file system keeps no locks (a network file system whose lock
// service is down, one without lock support), the save goes on without one: removals there
// take nothing. -1 with errno when it cannot; else `created` holds the new file's status.
int createSaveFile(const std::string& path, mode_t mode, std::string& name, struct stat& created)
{
    const std::string prefix = folderOf(path) + "/." + baseOf(path) + SAVE_MARKER;
    // Seeded once a thread: a save must not cost the opening of a random device.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (std::size_t i = 0; i < SUFFIX_LENGTH; ++i)
            name += SUFFIX_CHARACTERS[random() % (sizeof SUFFIX_CHARACTERS - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd < 0)
            continue;
        // Between the open and the lock a remover may have locked it: it removes it, and this
        // save takes another name.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        if (fstat(fd, &created) != 0) {
            const int error = errno;
            ::unlink(name.c_str());
            ::close(fd);
            errno = error;
            return -1;
        }
        if (created.st_nlink > 0)
            return fd;
        ::close(fd); // removed by a remover that locked it first
    }
    errno = EEXIST;
    return -1;
}

}

bool isSaveLeftover(const std::string& entry, std::string* name)
{
    const std::size_t marker = sizeof SAVE_MARKER - 1;
    const std::size_t tail = marker + SUFFIX_LENGTH;
    if (entry.size() < tail + 2 || entry[0] != '.' || entry.compare(entry.size() - tail, marker, SAVE_MARKER) != 0)
        return false;
    for (std::size_t i = entry.size() - SUFFIX_LENGTH; i < entry.size(); ++i)
        if (std::strchr(SUFFIX_CHARACTERS, entry[i]) == nullptr)
            return false;
    if (name != nullptr)
        *name = entry.substr(1, entry.size() - tail - 1);
    return true;
}

namespace {

// Opens the file examined through `path` (an O_PATH descriptor of the entry `name` of the folder,
// of status `examined`) with `flags`. Through /proc, which reopens that very file; where /proc is
// not mounted (a container, a chroot), by name, not following a link and without waiting, and
// kept only if it is the file examined.
int reopen(int dirFd, const char* name, int path, const struct stat& examined, int flags)
{
    const std::string self = "/proc/self/fd/" + std::to_string(path);
    int fd = ::open(self.c_str(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    fd = openat(dirFd, name, flags | O_NOFOLLOW);
    struct stat opened;
    if (fd >= 0 && !(fstat(fd, &opened) == 0 && sameFile(opened, examined))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The leftover `name` of the folder, opened for writing, which an exclusive lock needs on file
// systems that lock byte ranges; -1 unless it is a regular file. Its type is checked before it
// is opened, through a descriptor that opens nothing: a FIFO or a device named like a
// leftover is never opened, so no open blocks or wakes another process.
int openLeftover(int dirFd, const char* name, struct stat& info)
{
    const int path = openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0)
        return -1;
    int fd = -1;
    if (fstat(path, &info) == 0 && S_ISREG(info.st_mode)) {
        fd = reopen(dirFd, name, path, info, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // A save killed after it gave its new file a read-only mode: where locks are whole-file
        // locks, a read-only descriptor locks as well.
        if (fd < 0 && errno == EACCES)
            fd = reopen(dirFd, name, path, info, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ::close(path);
    return fd;
}

}

int removeSaveLeftovers(const std::string& folder, const std::function<bool(const std::string&)>& owns)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    std::string name;
    while (const dirent* entry = readdir(dir)) {
        if (!isSaveLeftover(entry->d_name, &name) || !owns(name))
            continue;
        // Only a regular file that no running save holds: its lock is free only once that
        // save has ended, renamed or killed. Where no lock can be had at all, nothing is taken.
        struct stat info;
        const int fd = openLeftover(dirfd(dir), entry->d_name, info);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dirfd(dir), entry->d_name, fd) &&
            unlinkat(dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    closedir(dir);
    return removed;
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
    // A file the process may not write stays as it is, as an in-place write would have left it.
    if (exists && S_ISREG(old.st_mode) && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        m_failure = "cannot open " + path;
        return;
    }
    // What an earlier save of this name left when it was killed before its rename, looked for
    // at the first save of the name in this process: its own saves leave nothing while it runs.
    if (firstSaveOf(path)) {
        const std::string base = baseOf(path);
        removeSaveLeftovers(folderOf(path), [&](const std::string& name) { return name == base; });
    }
    // The new file is the process's alone until it has the replaced file's owner and bits: no
    // other user may open a private file's new content meanwhile. A link passes on its
    // target's bits; a new name gets what the umask leaves of 0666.
    struct stat target;
    const bool replacesFile = exists && S_ISREG(old.st_mode);
    const bool replacesLink =
        exists && S_ISLNK(old.st_mode) && stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    std::string temporary;
    struct stat created;
    // Created exclusively: never a link's target.
    m_fd = createSaveFile(path, replacesFile || replacesLink ? 0600 : 0666, temporary, created);
    if (m_fd < 0) {
        m_failure = "cannot open " + path;
        if (errno == EACCES || errno == EROFS)
            m_failure += ": no new file can be made in " + folderOf(path);
        return;
    }
    m_temporary = temporary;
    // A link passes on its target's access as a replaced file does.
    const bool kept = replacesFile   ? keepAccess(m_fd, created, old, path)
                      : replacesLink ? keepAccess(m_fd, created, target, path)
                                     : true;
    if (!kept) {
        m_failure = "cannot keep the permissions of " + path;
        m_writeFailed = true;
        close();
    }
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
    // Renamed, or removed, while still open and locked: no remover takes it meanwhile.
    bool saved = !m_writeFailed && fsync(m_fd) == 0;
    saved = saved && ::rename(m_temporary.c_str(), m_path.c_str()) == 0;
    if (!saved)
        ::unlink(m_temporary.c_str());
    // Once renamed, the synced new version is the file's, whatever the close reports.
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    return saved;
}

}
