#include "handscene/platform/Settings.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace handscene {
namespace {

struct Option {
    const char* name;
    const char* meaning;
};

const Option kOptions[] = {
    {"service-host", "host[:port] of the video-bookmark service"},
    {"video-host", "host[:port] that serves the videos opened in the browser"},
    {"data-dir", "folder of the thumbnail cache, gesture templates and bitmaps"},
    {"browser", "command that opens a video address (one argument, no shell)"},
    {"serial-device", "serial device of the accelerometer"},
    {"display", "x11 (a window on $DISPLAY) or headless"},
    {"http-timeout-ms", "time limit of one download in milliseconds"},
    {"browser-wait-ms", "how long the video key waits for the browser, in milliseconds"},
};

std::string envName(const std::string& option)
{
    std::string name = "HANDSCENE_";
    for (char c : option)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

long positive(const std::string& option, const std::string& value)
{
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || number <= 0 || number > 3600000)
        throw std::invalid_argument("--" + option + " needs a number of milliseconds from 1 to 3600000, not \"" +
                                    value + "\"");
    return number;
}

void apply(Settings& settings, const std::string& option, const std::string& value)
{
    if (option == "service-host")
        settings.serviceHost = value;
    else if (option == "video-host")
        settings.videoHost = value;
    else if (option == "data-dir")
        settings.dataDir = value;
    else if (option == "browser")
        settings.browser = value;
    else if (option == "serial-device")
        settings.serialDevice = value;
    else if (option == "display") {
        if (value != "x11" && value != "headless")
            throw std::invalid_argument("--display must be x11 or headless, not \"" + value + "\"");
        settings.display = value;
    } else if (option == "http-timeout-ms")
        settings.httpTimeoutMs = positive(option, value);
    else if (option == "browser-wait-ms")
        settings.browserWaitMs = positive(option, value);
    else
        throw std::invalid_argument("unknown option --" + option + " (see --help)");
}

}

Settings Settings::fromCommandLine(const std::vector<std::string>& args)
{
    Settings settings;
    if (const char* home = std::getenv("HOME"))
        settings.dataDir = std::string(home) + "/.local/share/handscene";
    else
        settings.dataDir = "handscene-data";
    for (const Option& option : kOptions)
        if (const char* value = std::getenv(envName(option.name).c_str()))
            apply(settings, option.name, value);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            settings.helpRequested = true;
            continue;
        }
        const std::string::size_type eq = arg.find('=');
        if (arg.compare(0, 2, "--") != 0 || eq == std::string::npos)
            throw std::invalid_argument("arguments look like --name=value, not \"" + arg + "\" (see --help)");
        apply(settings, arg.substr(2, eq - 2), arg.substr(eq + 1));
    }
    if (settings.serviceHost.empty() || settings.videoHost.empty() || settings.dataDir.empty() ||
        settings.browser.empty())
        throw std::invalid_argument("the service host, video host, data directory and browser must not be empty");
    return settings;
}

std::string Settings::help(const std::string& program)
{
    std::string text = "usage: " + program + " [--name=value ...]\nsettings (or the environment variable shown):\n";
    for (const Option& option : kOptions)
        text += std::string("  --") + option.name + "  (" + envName(option.name) + ")\n      " + option.meaning + "\n";
    return text;
}

std::string Settings::documentPath(const std::string& name) const
{
    return dataDir + "/" + name;
}

}
