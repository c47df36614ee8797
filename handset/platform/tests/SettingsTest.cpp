/*
 * Tests how `Settings::fromCommandLine` merges "--name=value" options, HANDSCENE_* environment
 * variables and defaults, and how it reports bad input. Normally each bad value throws
 * `std::invalid_argument` with a message naming the option or variable as the user wrote it. With
 * --help the problems are collected in `problems` instead, and bad values fall back to their
 * defaults. `Settings::help` renders, for each option, its variable, a description and its default
 * and current values.
 */
#include "handscene/platform/Settings.h"

#include "ExactThrow.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace handscene;

namespace {

// Sets an environment variable for one test.
struct ScopedEnv {
    // Only the pointer is kept, so `name` must outlive the object; every use here passes a string
    // literal.
    ScopedEnv(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
    // Unsets the variable on exit rather than restoring any earlier value.
    ~ScopedEnv() { unsetenv(name); }
    const char* name;
};

}

TEST(SettingsTest, DefaultsPutTheDataUnderHome)
{
    ScopedEnv home("HOME", "/home/someone");
    const Settings settings = Settings::fromCommandLine({});
    // The data directory is HOME followed by "/.local/share/handscene", and `documentPath` appends
    // the file name below it.
    EXPECT_EQ(settings.dataDir, "/home/someone/.local/share/handscene");
    EXPECT_EQ(settings.browser, "xdg-open");
    EXPECT_EQ(settings.documentPath("img0-1.img"), "/home/someone/.local/share/handscene/img0-1.img");
}

TEST(SettingsTest, CommandLineBeatsEnvironmentBeatsDefault)
{
    ScopedEnv service("HANDSCENE_SERVICE_HOST", "10.1.1.1:8080");
    ScopedEnv browser("HANDSCENE_BROWSER", "firefox");
    const Settings settings = Settings::fromCommandLine({"--browser=lynx", "--http-timeout-ms=500"});
    // No option is given for the service host, so the environment value is used.
    EXPECT_EQ(settings.serviceHost, "10.1.1.1:8080");
    EXPECT_EQ(settings.browser, "lynx");
    EXPECT_EQ(settings.httpTimeoutMs, 500);
}

TEST(SettingsTest, BadArgumentsAreNamed)
{
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"--colour=red"}), std::invalid_argument,
                       "unknown option --colour (see --help)");
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"service"}), std::invalid_argument,
                       "arguments look like --name=value, not \"service\" (see --help)");
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"--http-timeout-ms=0"}), std::invalid_argument,
                       "--http-timeout-ms needs a number of milliseconds from 1 to 3600000, not \"0\"");
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"--display=wayland"}), std::invalid_argument,
                       "--display must be x11 or headless, not \"wayland\"");
    // An empty value passes the option parser but fails the later check that these four settings
    // are not empty.
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"--browser="}), std::invalid_argument,
                       "the service host, video host, data directory and browser must not be empty");
}

TEST(SettingsTest, HelpListsEverySetting)
{
    EXPECT_TRUE(Settings::fromCommandLine({"--help"}).helpRequested);
    const std::string help = Settings::help("handscene", Settings::fromCommandLine({}));
    for (const char* name : {"--service-host", "--video-host", "--data-dir", "--browser", "--serial-device",
                             "HANDSCENE_SERIAL_DEVICE"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

// Where a bad value came from, and --help whatever else is wrong.

TEST(SettingsTest, ABadValueIsNamedAsTheUserGaveIt)
{
    struct Case {
        const char* variable;
        const char* value;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"HANDSCENE_BROWSER_WAIT_MS", "-5", {},
         "HANDSCENE_BROWSER_WAIT_MS needs a number of milliseconds from 1 to 3600000, not \"-5\""},
        {"HANDSCENE_DISPLAY", "wayland", {}, "HANDSCENE_DISPLAY must be x11 or headless, not \"wayland\""},
        {"HANDSCENE_HTTP_TIMEOUT_MS", "100", {"--http-timeout-ms=x"},
         "--http-timeout-ms needs a number of milliseconds from 1 to 3600000, not \"x\""},
    };
    for (const Case& c : cases) {
        ScopedEnv env(c.variable, c.value);
        EXPECT_THROW_EXACT(Settings::fromCommandLine(c.args), std::invalid_argument, c.message);
    }
    // A bad variable that the command line overrides is not used, so it is no error.
    ScopedEnv env("HANDSCENE_BROWSER_WAIT_MS", "-5");
    // The bad environment value is overridden by the option, so it is never parsed and raises no
    // error.
    EXPECT_EQ(Settings::fromCommandLine({"--browser-wait-ms=250"}).browserWaitMs, 250);
}

TEST(SettingsTest, HelpWorksWhateverElseIsWrong)
{
    ScopedEnv wait("HANDSCENE_BROWSER_WAIT_MS", "-5");
    Settings settings;
    // --help stops the throw even with an unknown option and a bad variable present.
    ASSERT_NO_THROW(settings = Settings::fromCommandLine({"--colour=red", "--help"}));
    EXPECT_TRUE(settings.helpRequested);
    // Command-line problems are listed before environment problems.
    EXPECT_EQ(settings.problems,
              (std::vector<std::string>{"unknown option --colour (see --help)",
                                        "HANDSCENE_BROWSER_WAIT_MS needs a number of milliseconds from 1 to 3600000, "
                                        "not \"-5\""}));
    // The rejected environment value leaves the default of 60000 in place.
    EXPECT_EQ(settings.browserWaitMs, 60000);
}

TEST(SettingsTest, HelpShowsEachSettingsDefaultAndCurrentValue)
{
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv timeout("HANDSCENE_HTTP_TIMEOUT_MS", "750");
    // Each entry is a two-space option line with its variable in parentheses, then six-space lines
    // for the description and for "default: ..., current: ...". The timeout shows its 20000
    // default next to the 750 taken from the environment.
    const std::string help = Settings::help("handscene", Settings::fromCommandLine({"--browser=lynx"}));
    for (const char* entry :
         {"  --browser  (HANDSCENE_BROWSER)\n      command that opens a video address (one argument, no shell)\n"
          "      default: xdg-open, current: lynx\n",
          "      default: 20000, current: 750\n",
          "      default: /home/someone/.local/share/handscene, current: /home/someone/.local/share/handscene\n"})
        EXPECT_NE(help.find(entry), std::string::npos) << entry << "\nnot in\n" << help;
}
