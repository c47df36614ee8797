#include "handscene/GestureTemplateFile.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

namespace handscene {

namespace {

// Far longer than any line of three 16-bit values; longer lines are not samples.
constexpr std::streamsize kMaxLineLength = 64;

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

bool parseLine(const char* line, GestureSample* sample)
{
    const char* pos = line;
    const char* end = line + std::strlen(line);
    if (end > pos && end[-1] == '\r')
        --end;
    if (!nextValue(pos, end, &sample->x) || !nextValue(pos, end, &sample->y) || !nextValue(pos, end, &sample->z))
        return false;
    while (pos < end && (*pos == ' ' || *pos == '\t'))
        ++pos;
    return pos == end;
}

}

std::string gestureTemplatePath(const std::string& dataDirectory, int number)
{
    return dataDirectory + "/gsx-" + std::to_string(number) + ".txt";
}

GestureSamples loadGestureTemplate(const std::string& path)
{
    GestureSamples samples;
    std::ifstream in(path, std::ios::binary);
    char line[kMaxLineLength + 1];
    GestureSample sample{};
    while (samples.size() < static_cast<size_t>(kMaxTemplateSamples) && in.getline(line, sizeof line)
           && parseLine(line, &sample))
        samples.push_back(sample);
    return samples;
}

bool saveGestureTemplate(const std::string& path, const GestureSamples& samples)
{
    std::ofstream out(path, std::ios::trunc);
    for (const GestureSample& s : samples)
        out << s.x << ' ' << s.y << ' ' << s.z << " \n";
    out.close();
    return !out.fail();
}

}
