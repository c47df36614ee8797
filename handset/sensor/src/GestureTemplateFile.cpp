#include "handscene/GestureTemplateFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handscene {

namespace {

// Far longer than any line of three 16-bit values; longer lines are not samples.
constexpr std::size_t kMaxLineLength = 64;
// Enough for the most samples a template holds, each on a line of the longest length.
constexpr std::size_t kMaxTemplateBytes = kMaxTemplateSamples * (kMaxLineLength + 1);

// A template file opened without blocking (a FIFO's open would wait for its other end on the
// UI thread) and kept only when it is a regular file; anything else counts as not opened.
class RegularFile {
public:
    RegularFile(const std::string& path, int flags)
        : m_fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666))
    {
        struct stat info;
        if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)))
            close();
    }
    ~RegularFile() { close(); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // True when the file was open and closed without error.
    bool close()
    {
        if (m_fd < 0)
            return false;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    int m_fd;
};

// Parses the next integer of [pos, end) after blanks; false when there is none or it is out
// of the 16-bit range (values a capture can never hold, and that would break the distances).
bool nextValue(const char*& pos, const char* end, int* value)
{
    while (pos < end && (*pos == ' ' || *pos == '\t'))
        ++pos;
    const auto [stop, error] = std::from_chars(pos, end, *value);
    if (error != std::errc() || *value < std::numeric_limits<int16_t>::min() || *value > std::numeric_limits<int16_t>::max())
        return false;
    pos = stop;
    return pos == end || *pos == ' ' || *pos == '\t';
}

bool parseLine(std::string_view line, GestureSample* sample)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const char* pos = line.data();
    const char* end = pos + line.size();
    if (!nextValue(pos, end, &sample->x) || !nextValue(pos, end, &sample->y) || !nextValue(pos, end, &sample->z))
        return false;
    while (pos < end && (*pos == ' ' || *pos == '\t'))
        ++pos;
    return pos == end;
}

// The file's first bytes, at most `limit`; `whole` tells whether they are all of it.
bool readPrefix(int fd, std::size_t limit, std::string& text, bool& whole)
{
    text.assign(limit, '\0');
    std::size_t got = 0;
    whole = false;
    while (got < limit) {
        const ssize_t r = ::read(fd, text.data() + got, limit - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0) {
            whole = true;
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    text.resize(got);
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t r = ::write(fd, text.data() + done, text.size() - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

}

std::string gestureTemplatePath(const std::string& dataDirectory, int number)
{
    return dataDirectory + "/gsx-" + std::to_string(number) + ".txt";
}

GestureSamples loadGestureTemplate(const std::string& path)
{
    GestureSamples samples;
    RegularFile file(path, O_RDONLY);
    std::string text;
    bool whole = false;
    if (!file.isOpen() || !readPrefix(file.fd(), kMaxTemplateBytes, text, whole))
        return samples;
    std::string_view rest(text);
    GestureSample sample{};
    while (!rest.empty() && samples.size() < static_cast<size_t>(kMaxTemplateSamples)) {
        const std::size_t lineEnd = rest.find('\n');
        // A line cut by the read limit is no sample, though the file's own last line is.
        if (lineEnd == std::string_view::npos && !whole)
            break;
        const std::string_view line = rest.substr(0, lineEnd);
        if (line.size() > kMaxLineLength || !parseLine(line, &sample))
            break;
        samples.push_back(sample);
        rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
    }
    return samples;
}

bool saveGestureTemplate(const std::string& path, const GestureSamples& samples)
{
    // Truncated only once it is known to be a regular file.
    RegularFile file(path, O_WRONLY | O_CREAT);
    if (!file.isOpen() || ftruncate(file.fd(), 0) != 0)
        return false;
    std::string text;
    for (const GestureSample& s : samples)
        text += std::to_string(s.x) + ' ' + std::to_string(s.y) + ' ' + std::to_string(s.z) + " \n";
    const bool written = writeAll(file.fd(), text);
    return file.close() && written;
}

}
