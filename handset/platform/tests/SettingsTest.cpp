#include "handscene/platform/Settings.h"

#include "ExactThrow.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace handscene;

namespace {

// Sets an environment variable for one test.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name); }
    const char* name;
};

}

TEST(SettingsTest, DefaultsPutTheDataUnderHome)
{
    ScopedEnv home("HOME", "/home/someone");
    const Settings settings = Settings::fromCommandLine({});
    EXPECT_EQ(settings.dataDir, "/home/someone/.local/share/handscene");
    EXPECT_EQ(settings.browser, "xdg-open");
    EXPECT_EQ(settings.documentPath("img0-1.img"), "/home/someone/.local/share/handscene/img0-1.img");
}

TEST(SettingsTest, CommandLineBeatsEnvironmentBeatsDefault)
{
    ScopedEnv service("HANDSCENE_SERVICE_HOST", "10.1.1.1:8080");
    ScopedEnv browser("HANDSCENE_BROWSER", "firefox");
    const Settings settings = Settings::fromCommandLine({"--browser=lynx", "--http-timeout-ms=500"});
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
    EXPECT_THROW_EXACT(Settings::fromCommandLine({"--browser="}), std::invalid_argument,
                       "the service host, video host, data directory and browser must not be empty");
}

TEST(SettingsTest, HelpListsEverySetting)
{
    EXPECT_TRUE(Settings::fromCommandLine({"--help"}).helpRequested);
    const std::string help = Settings::help("handscene");
    for (const char* name : {"--service-host", "--video-host", "--data-dir", "--browser", "--serial-device",
                             "HANDSCENE_SERIAL_DEVICE"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}
