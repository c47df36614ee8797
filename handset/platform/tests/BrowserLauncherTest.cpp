#include "handscene/platform/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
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
        std::remove(output().c_str());
        std::remove(m_script.c_str());
        rmdir(m_dir.c_str());
    }
    const std::string& command() const { return m_script; }
    std::string output() const { return m_dir + "/args"; }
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
