/*
 * Tests the blocking HTTP GET client against a loopback server whose handler builds each response
 * from the request path. `fetch` runs one request into a buffer of chosen size and returns the
 * result code and the text before the first NUL. Together the cases pin down the client's rules:
 * it ignores the proxy variable, reads the body whatever the status, cuts long bodies, and reports
 * truncation, timeouts, refused connections, bad schemes, control characters and redirect loops as
 * `HTTP_URL_FAILED`. They also cover percent-encoding, and show that an abort callback yields
 * `HTTP_ABORTED` both before and during a transfer.
 */
#include "handscene/platform/HttpClient.h"

#include "handscene/sample/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace handscene;

namespace {

HttpResponse body(std::string text)
{
    HttpResponse response;
    response.body = std::move(text);
    return response;
}

struct Fetch {
    int result;
    std::string text;
};

Fetch fetch(const std::string& url, std::size_t size = 64, long timeoutMs = 5000)
{
    // The buffer is pre-filled with 'x' and not zeroed, so the text only ends at the body if
    // `httpGet` writes the terminating NUL itself; a missing terminator shows up as trailing 'x'
    // characters.
    std::vector<char> buffer(size, 'x');
    const int result = httpGet(url, buffer.data(), buffer.size(), timeoutMs);
    return {result, result >= 0 ? std::string(buffer.data()) : std::string()};
}

}

TEST(HttpClientTest, ReturnsTheTerminatedBodyWithTheProgramsAgentAndNoProxy)
{
    // The proxy address points at a loopback port with nothing serving, so routing through it
    // would make the request fail.
    setenv("http_proxy", "http://127.0.0.1:9", 1); // would fail if it were used
    LoopbackHttpServer server([](const std::string& path) { return body("page " + path); });
    const Fetch got = fetch("http://" + server.host() + "//reelhive//x");
    unsetenv("http_proxy");
    // The result is the body length without the terminator: "page " (5) plus "//reelhive//x" (13)
    // gives 18. The doubled slashes must reach the server unchanged.
    EXPECT_EQ(got.result, 18);
    EXPECT_EQ(got.text, "page //reelhive//x");
    EXPECT_NE(server.lastRequestHead().find("User-Agent: My Url Browser"), std::string::npos);
}

TEST(HttpClientTest, StatusCodesAreNotExamined)
{
    LoopbackHttpServer server([](const std::string&) {
        HttpResponse response = body("missing");
        response.status = 404;
        return response;
    });
    // A 404 still yields its body, so callers cannot tell an error page from a real one by the
    // result.
    EXPECT_EQ(fetch("http://" + server.host() + "/").text, "missing");
}

TEST(HttpClientTest, ALongBodyIsCutOneShortOfTheBuffer)
{
    LoopbackHttpServer server([](const std::string&) { return body(std::string(100000, 'a')); });
    const Fetch got = fetch("http://" + server.host() + "/", 51200);
    // With a 51200-byte buffer, one byte is kept for the NUL, so 51199 of the 100000 bytes are
    // returned.
    EXPECT_EQ(got.result, 51199);
    EXPECT_EQ(got.text.size(), 51199u);
}

TEST(HttpClientTest, FailuresAreErrorsNotShortPages)
{
    LoopbackHttpServer broken([](const std::string&) {
        HttpResponse response = body(std::string(5000, 'b'));
        // The server stops after 100 of the 5000 bytes; the client must report this as a failure,
        // not return the short body.
        response.sendOnly = 100;
        return response;
    });
    EXPECT_EQ(fetch("http://" + broken.host() + "/", 51200).result, HTTP_URL_FAILED);

    LoopbackHttpServer slow([](const std::string&) {
        HttpResponse response = body("late");
        response.delay = std::chrono::milliseconds(3000);
        return response;
    });
    // The 300 ms timeout runs out long before the 3000 ms delay.
    EXPECT_EQ(fetch("http://" + slow.host() + "/", 64, 300).result, HTTP_URL_FAILED);

    // The port is read before `stop()` so the request goes to a port that was just closed.
    const int closedPort = broken.port();
    broken.stop();
    EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(closedPort) + "/").result, HTTP_URL_FAILED);
}

TEST(HttpClientTest, RefusesOtherSchemesControlCharactersAndEndlessRedirects)
{
    LoopbackHttpServer server([](const std::string& path) {
        HttpResponse response;
        response.status = 302;
        response.location = path == "/file" ? "file:///etc/passwd" : "/again";
        return response;
    });
    for (const std::string& url : std::vector<std::string>{"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x/",
                                  "http://" + server.host() + "/a\r\nX-Injected: 1", "http://" + server.host() + "/a b"})
        EXPECT_EQ(fetch(url).result, HTTP_URL_FAILED) << url;
    EXPECT_EQ(fetch("http://" + server.host() + "/loop").result, HTTP_URL_FAILED);
    // The "/loop" handler redirects to itself forever, so this bounds how many requests the client
    // makes before giving up.
    EXPECT_LE(server.requestCount(), 6);
    // A redirect to a file: address is refused just like a file: address given directly.
    EXPECT_EQ(fetch("http://" + server.host() + "/file").result, HTTP_URL_FAILED);
}

TEST(HttpClientTest, PercentEncodingKeepsOnlyUnreservedBytes)
{
    // Only letters, digits and "-_.~" pass through. Every other byte, including "/" and bytes
    // above 0x7F, becomes % with two uppercase hex digits.
    const std::pair<std::string, std::string> cases[] = {
        {"ulvara", "ulvara"},
        {"a b/c", "a%20b%2Fc"},
        {"x\r\ny", "x%0D%0Ay"},
        {"../..", "..%2F.."},
        {"-_.~", "-_.~"},
        {"\xE9t\xE9", "%E9t%E9"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(percentEncode(text), encoded) << text;
}

// Leaving while a request runs.

TEST(HttpClientTest, AnAbortEndsARequestBeforeAndDuringItsTransfer)
{
    LoopbackHttpServer server([](const std::string&) {
        HttpResponse response = body("late");
        response.delay = std::chrono::seconds(20);
        return response;
    });
    const std::string url = "http://" + server.host() + "/";
    std::vector<char> buffer(64);
    // Asked before the request: nothing is sent.
    EXPECT_EQ(httpGet(url, buffer.data(), buffer.size(), 30000, [] { return true; }), HTTP_ABORTED);
    // No request reached the server, so the abort callback is consulted before connecting.
    EXPECT_EQ(server.requestCount(), 0);
    // Asked while the service has not answered: the request ends long before its answer.
    const auto start = std::chrono::steady_clock::now();
    // Returns true once 300 ms have passed, while the server is still holding its 20-second delay.
    const auto abort = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(httpGet(url, buffer.data(), buffer.size(), 30000, abort), HTTP_ABORTED);
    // An abort must not print anything to stdout.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an abort is no failure to report";
    // A bound far below the server's 20-second delay shows the transfer was cut off by the abort.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(server.requestCount(), 1);
    server.stop();
}
