#ifndef OMBRIX_TEST_INHERITEDDESCRIPTORS_H
#define OMBRIX_TEST_INHERITEDDESCRIPTORS_H

#include <sstream>
#include <string>

namespace ombrix_test {

// The shell command with which a started program lists its open descriptors into `path`.
inline std::string listDescriptorsCommand(const std::string& path)
{
    return "ls -l /proc/self/fd/ > " + path + ".part && mv " + path + ".part " + path + "\n";
}

// From such a listing, the descriptors beyond the standard three as "N -> target" lines; the
// listing's own directory is left out.
inline std::string inheritedDescriptors(const std::string& listing)
{
    std::istringstream lines(listing);
    std::string line, inherited;
    while (std::getline(lines, line)) {
        const std::string::size_type arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        const std::string::size_type start = line.rfind(' ', arrow - 1) + 1;
        const std::string fd = line.substr(start, arrow - start);
        const std::string target = line.substr(arrow + 4);
        if (fd != "0" && fd != "1" && fd != "2" && target.compare(0, 6, "/proc/") != 0)
            inherited += fd + " -> " + target + "\n";
    }
    return inherited;
}

}

#endif
