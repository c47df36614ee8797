#include "handscene/GestureTemplateFile.h"

#include "handscene/platform/DataFile.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace handscene {

namespace {

// Far longer than any line of three 16-bit values; longer lines are not samples.
constexpr std::size_t kMaxLineLength = 64;
// Enough for the most samples a template holds, each on a line of the longest length.
constexpr std::size_t kMaxTemplateBytes = kMaxTemplateSamples * (kMaxLineLength + 1);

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

}

bool isGestureTemplateName(const std::string& name)
{
    const std::string prefix = "gsx-";
    const std::string suffix = ".txt";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

std::string gestureTemplatePath(const std::string& dataDirectory, int number)
{
    return dataDirectory + "/gsx-" + std::to_string(number) + ".txt";
}

GestureSamples loadGestureTemplate(const std::string& path)
{
    GestureSamples samples;
    DataFile file(path, DataFile::Mode::Read);
    std::vector<std::uint8_t> bytes;
    bool whole = false;
    if (!file.readPrefix(kMaxTemplateBytes, bytes, whole))
        return samples;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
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
    DataFile file(path, DataFile::Mode::Write);
    std::string text;
    for (const GestureSample& s : samples)
        text += std::to_string(s.x) + ' ' + std::to_string(s.y) + ' ' + std::to_string(s.z) + " \n";
    const bool written = file.writeAll(text.data(), text.size());
    return file.close() && written;
}

}
