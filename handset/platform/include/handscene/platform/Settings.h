#ifndef HANDSCENE_PLATFORM_SETTINGS_H
#define HANDSCENE_PLATFORM_SETTINGS_H

#include <string>
#include <vector>

namespace handscene {

// What the device build compiled in, as settings: command line first ("--name=value"), then
// the environment (HANDSCENE_NAME), then the compiled default.
struct Settings {
    std::string serviceHost = "127.0.0.1";     // the web service, host[:port]
    std::string videoHost = "video.reelhive.example";
    std::string dataDir;                        // stands in for "\My Documents\"
    std::string browser = "xdg-open";          // started with the video address as one argument
    std::string serialDevice = "/dev/ttyUSB0"; // the accelerometer link
    std::string display = "x11";               // "x11" or "headless"
    long httpTimeoutMs = 20000;                // a whole download, per request
    long browserWaitMs = 60000;                // how long a video's browser runs before the next opens

    // Settings from argv and the environment; throws std::invalid_argument with a message
    // that names the bad argument or variable as the user gave it. With --help nothing is
    // thrown: what was wrong is in `problems`, and those settings keep their earlier values.
    static Settings fromCommandLine(const std::vector<std::string>& args);
    // Every setting with its default and its value in `current`.
    static std::string help(const std::string& program, const Settings& current);
    bool helpRequested = false;
    std::vector<std::string> problems;

    // The file `name` of the data directory (the device's "\My Documents\name").
    std::string documentPath(const std::string& name) const;
};

}

#endif
