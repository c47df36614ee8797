/*
 * Builds the settings from defaults, then `--name=value` arguments, then `HANDSCENE_*` environment
 * variables for options the command line did not name, and renders the help text. Each unusable
 * value adds a line to `problems` instead of stopping the parse, so one run reports them all.
 * `fromCommandLine` then throws the first problem unless help was asked for. `kOptions` drives the
 * environment lookup and the help listing, while `apply` alone maps a name to a field, so an
 * option has to appear in both.
 */
#include "handscene/platform/Settings.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace handscene {
namespace {

// One row of the help listing. `value` reads the option's field back as text, so help can show it
// for both the defaults and the current settings.
struct Option {
    const char* name;
    const char* meaning;
    std::string (*value)(const Settings&);
};

const Option kOptions[] = {
    {"service-host", "host[:port] of the video-bookmark service", [](const Settings& s) { return s.serviceHost; }},
    {"video-host", "host[:port] that serves the videos opened in the browser",
     [](const Settings& s) { return s.videoHost; }},
    {"data-dir", "folder of the thumbnail cache, gesture templates and bitmaps",
     [](const Settings& s) { return s.dataDir; }},
    {"browser", "command that opens a video address (one argument, no shell)",
     [](const Settings& s) { return s.browser; }},
    {"serial-device", "serial device of the accelerometer", [](const Settings& s) { return s.serialDevice; }},
    {"display", "x11 (a window on $DISPLAY) or headless", [](const Settings& s) { return s.display; }},
    {"http-timeout-ms", "time limit of one download in milliseconds",
     [](const Settings& s) { return std::to_string(s.httpTimeoutMs); }},
    {"browser-wait-ms", "how long a video's browser may run before the next video opens, in milliseconds",
     [](const Settings& s) { return std::to_string(s.browserWaitMs); }},
};

// Dashes become underscores and letters are upper-cased, so "http-timeout-ms" becomes
// "HANDSCENE_HTTP_TIMEOUT_MS".
std::string envName(const std::string& option)
{
    std::string name = "HANDSCENE_";
    for (char c : option)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// `source` is what the user gave: "--name" or the environment variable.
long positive(const std::string& source, const std::string& value)
{
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // Rejects an empty string, trailing characters ("250ms" stops at 'm'), zero, negatives and
    // anything above an hour. A number too large for long comes back from strtol clamped to
    // LONG_MAX, so it fails the upper bound.
    if (value.empty() || *end != '\0' || number <= 0 || number > 3600000)
        throw std::invalid_argument(source + " needs a number of milliseconds from 1 to 3600000, not \"" + value +
                                    "\"");
    return number;
}

// A refused name or value throws std::invalid_argument before any field is written, so a failed
// call leaves the setting as it was.
void apply(Settings& settings, const std::string& option, const std::string& source, const std::string& value)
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
            throw std::invalid_argument(source + " must be x11 or headless, not \"" + value + "\"");
        settings.display = value;
    } else if (option == "http-timeout-ms")
        settings.httpTimeoutMs = positive(source, value);
    else if (option == "browser-wait-ms")
        settings.browserWaitMs = positive(source, value);
    else
        throw std::invalid_argument("unknown option " + source + " (see --help)");
}

// The data folder follows HOME when it is set; otherwise it is relative to the working directory.
Settings defaults()
{
    Settings settings;
    if (const char* home = std::getenv("HOME"))
        settings.dataDir = std::string(home) + "/.local/share/handscene";
    else
        settings.dataDir = "handscene-data";
    return settings;
}

}

Settings Settings::fromCommandLine(const std::vector<std::string>& args)
{
    Settings settings = defaults();
    // A value the user gave that cannot be used is noted; it leaves the setting as it was.
    const auto attempt = [&settings](const std::string& option, const std::string& source, const std::string& value) {
        try {
            apply(settings, option, source, value);
        } catch (const std::invalid_argument& error) {
            settings.problems.push_back(error.what());
        }
    };
    // Holds the names seen on the command line, valid or not: a bad `--http-timeout-ms=abc` is
    // reported and still keeps the environment from supplying that option.
    std::set<std::string> given;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            settings.helpRequested = true;
            continue;
        }
        const std::string::size_type eq = arg.find('=');
        // An argument without the leading dashes or without '=' is a problem. `--name=` is
        // accepted with an empty value, which the emptiness check below may then report.
        if (arg.compare(0, 2, "--") != 0 || eq == std::string::npos) {
            settings.problems.push_back("arguments look like --name=value, not \"" + arg + "\" (see --help)");
            continue;
        }
        // A repeated option is applied each time, so the last one wins. `--=x` yields an empty
        // name, which apply reports as unknown.
        const std::string option = arg.substr(2, eq - 2);
        given.insert(option);
        attempt(option, "--" + option, arg.substr(eq + 1));
    }
    // The environment fills in what the command line leaves out.
    for (const Option& option : kOptions)
        if (const char* value = std::getenv(envName(option.name).c_str()))
            if (given.count(option.name) == 0)
                attempt(option.name, envName(option.name), value);
    // Runs after both sources, so an empty value from either one is caught here.
    if (settings.serviceHost.empty() || settings.videoHost.empty() || settings.dataDir.empty() ||
        settings.browser.empty())
        settings.problems.push_back("the service host, video host, data directory and browser must not be empty");
    // When help is requested, the settings come back with their problems listed, so the caller can
    // show them next to the help text.
    if (!settings.problems.empty() && !settings.helpRequested)
        throw std::invalid_argument(settings.problems.front());
    return settings;
}

std::string Settings::help(const std::string& program, const Settings& current)
{
    // Defaults are built afresh so that each option can show its default beside its value in
    // `current`.
    const Settings initial = defaults();
    std::string text = "usage: " + program + " [--name=value ...]\nsettings (or the environment variable shown):\n";
    for (const Option& option : kOptions)
        text += std::string("  --") + option.name + "  (" + envName(option.name) + ")\n      " + option.meaning +
                "\n      default: " + option.value(initial) + ", current: " + option.value(current) + "\n";
    return text;
}

std::string Settings::documentPath(const std::string& name) const
{
    // Joins with one slash and trims nothing: dataDir "/data" and name "templates" give
    // "/data/templates", but "/data/" would give "/data//templates".
    return dataDir + "/" + name;
}

}
