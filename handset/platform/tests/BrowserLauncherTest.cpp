#include "handscene/platform/BrowserLauncher.h"
#include "handscene/platform/TerminationRequests.h"

#include "InheritedDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace handscene;

namespace {

// A stand-in browser: writes each argument it gets on a line of its own into a file.
class FakeBrowser {
public:
    explicit FakeBrowser(const std::string& extra = "")
    {
        char dir[] = "/tmp/browserXXXXXX";
        m_dir = mkdtemp(dir);
        m_script = m_dir + "/browser";
        std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << output() << "\n"
                                << extra;
        chmod(m_script.c_str(), 0755);
    }
    ~FakeBrowser()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::string& command() const { return m_script; }
    std::string file(const std::string& name) const { return m_dir + "/" + name; }
    std::string output() const { return file("args"); }
    std::string arguments() const
    {
        std::stringstream text;
        text << std::ifstream(output()).rdbuf();
        return text.str();
    }

private:
    std::string m_dir;
    std::string m_script;
};

}

TEST(BrowserLauncherTest, TheAddressIsOneArgumentNeverSeenByAShell)
{
    FakeBrowser browser;
    const std::string url = "http://video//reelhive//video_get.php//a;b $(touch /tmp/x) 'c'//3GP_DOWN";
    EXPECT_EQ(launchBrowser(browser.command(), url, 10000), BROWSER_ENDED);
    EXPECT_EQ(browser.arguments(), url + "\n");
}

TEST(BrowserLauncherTest, AddressesThatAreNotWebAddressesStartNothing)
{
    FakeBrowser browser;
    for (const std::string url : {"--new-window=file:///etc", "-x", "file:///etc/passwd", "javascript:alert(1)",
                                  "http://a\nb"})
        EXPECT_EQ(launchBrowser(browser.command(), url, 1000), BROWSER_REFUSED_URL) << url;
    EXPECT_EQ(browser.arguments(), "");
}

TEST(BrowserLauncherTest, AMissingBrowserGivesItsErrorNumber)
{
    testing::internal::CaptureStdout();
    const int result = launchBrowser("no-such-browser-here", "http://x/", 1000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, ENOENT);
    EXPECT_EQ(out, "Failed to start IE:2\n");
}

TEST(BrowserLauncherTest, TheWaitEndsAfterItsTimeOut)
{
    // The browser outlives the wait by far, so only the time-out can end it, however slowly the
    // machine runs.
    FakeBrowser browser("exec >/dev/null 2>&1\nsleep 60\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launchBrowser(browser.command(), "http://x/", 200), BROWSER_WAIT_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "not left waiting for the browser";
}

// What the browser inherits, and launches that leave the caller free.

TEST(BrowserLauncherTest, TheBrowserGetsOnlyTheStandardDescriptors)
{
    FakeBrowser browser(ombrix_test::listDescriptorsCommand("\"$(dirname \"$0\")/fds\""));
    int leaky[2];
    ASSERT_EQ(pipe(leaky), 0); // as a library might open one, without close-on-exec
    EXPECT_EQ(launchBrowser(browser.command(), "http://x/", 10000), BROWSER_ENDED);
    close(leaky[0]);
    close(leaky[1]);
    std::stringstream fds;
    fds << std::ifstream(browser.file("fds")).rdbuf();
    EXPECT_NE(fds.str().find(" 2 -> "), std::string::npos) << fds.str();
    EXPECT_EQ(ombrix_test::inheritedDescriptors(fds.str()), "");
}

TEST(BrowserLauncherTest, TheBrowserHoldsBackNoSignalThatTheProgramHolds)
{
    // Not a shell script: the shell itself lets every signal through as it starts.
    FakeBrowser browser;
    const std::string command = browser.file("perl-browser");
    std::ofstream(command) << "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status');\n"
                           << "open(my $out, '>', '" << browser.file("blocked") << "');\n"
                           << "while (<$in>) { print $out $_ if /^SigBlk/ }\n";
    chmod(command.c_str(), 0755);
    // On a thread of its own, as the program's threads hold SIGTERM back.
    std::thread([&] {
        holdTerminationRequests();
        EXPECT_EQ(launchBrowser(command, "http://x/", 10000), BROWSER_ENDED);
    }).join();
    std::stringstream blocked;
    blocked << std::ifstream(browser.file("blocked")).rdbuf();
    EXPECT_EQ(blocked.str(), "SigBlk:\t0000000000000000\n");
}

TEST(BrowserQueueTest, OpensOneAfterAnotherWhileTheCallerGoesOn)
{
    // Each browser notes its address, runs until the test lets it end (10 s at most), and notes
    // its end.
    FakeBrowser browser("dir=$(dirname \"$0\")\nprintf '%s\\n' \"$1\" >> \"$dir/opened\"\ni=0\n"
                        "while [ ! -e \"$dir/release\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\n"
                        "echo >> \"$dir/ended\"\n");
    const auto read = [&](const char* name) {
        std::stringstream text;
        text << std::ifstream(browser.file(name)).rdbuf();
        return text.str();
    };
    const auto waitFor = [&](const char* name, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (read(name) != text && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return read(name);
    };
    auto queue = std::make_unique<BrowserQueue>(browser.command(), 60000);
    EXPECT_TRUE(queue->open("http://a/"));
    EXPECT_EQ(waitFor("opened", "http://a/\n"), "http://a/\n");
    for (std::size_t i = 0; i < BrowserQueue::MAX_WAITING; ++i)
        EXPECT_TRUE(queue->open("http://b/"));
    EXPECT_FALSE(queue->open("http://c/")) << "no more than MAX_WAITING addresses wait";
    // The next browser starts only once the first has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(read("opened"), "http://a/\n");
    std::ofstream(browser.file("release")) << "\n";
    const std::string all = "http://a/\nhttp://b/\nhttp://b/\nhttp://b/\nhttp://b/\n";
    EXPECT_EQ(waitFor("ended", "\n\n\n\n\n"), "\n\n\n\n\n");
    EXPECT_EQ(read("opened"), all);
    std::remove(browser.file("release").c_str());
    // Leaving gives up the wait for a browser that goes on running.
    EXPECT_TRUE(queue->open("http://d/"));
    EXPECT_EQ(waitFor("opened", all + "http://d/\n"), all + "http://d/\n");
    const auto start = std::chrono::steady_clock::now();
    queue.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(read("ended"), "\n\n\n\n\n");
    std::ofstream(browser.file("release")) << "\n";
    EXPECT_EQ(waitFor("ended", "\n\n\n\n\n\n"), "\n\n\n\n\n\n");
}
