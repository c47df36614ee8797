/*
 * Fetches an http or https address through libcurl into the caller's fixed buffer, which always
 * ends with a terminator; the result is the count of body bytes kept, or one of the HTTP_ codes. A
 * body longer than the buffer is cut to fit, and the transfer is stopped as soon as the buffer is
 * full; that still counts as success. An optional abort check is tried once before starting and
 * then through libcurl's progress callback during the transfer.
 */
#include "handscene/platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace handscene {
namespace {

struct Sink {
    char* buffer;
    std::size_t capacity; // bytes of body that fit, the terminator excluded
    std::size_t total = 0;
    bool full = false;
};

// libcurl's write callback: returning fewer bytes than it was handed makes libcurl end the
// transfer with CURLE_WRITE_ERROR. Example: capacity 10, total 8, a 5-byte chunk gives room 2 and
// kept 2, sets full and returns 0.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    const std::size_t room = sink.capacity - sink.total;
    const std::size_t kept = bytes < room ? bytes : room;
    std::copy(data, data + kept, sink.buffer + sink.total);
    sink.total += kept;
    if (kept < bytes || sink.total == sink.capacity) {
        // The rest would be thrown away: stop the transfer instead of reading it all.
        sink.full = true;
        // A chunk that exactly fills the buffer is accepted whole; the next chunk finds no room
        // and stops the transfer.
        return kept < bytes ? 0 : bytes;
    }
    return bytes;
}

// Spaces are refused here as well as control characters and DEL.
bool acceptableUrl(const std::string& url)
{
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
        return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F || c == ' ')
            return false;
    return true;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return (*static_cast<const AbortCheck*>(user))() ? 1 : 0;
}

struct CurlGlobal {
    CurlGlobal() { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }
    ~CurlGlobal() { curl_global_cleanup(); }
    bool ok;
};

}

int httpGet(const std::string& url, char* buffer, std::size_t size, long timeoutMs, const AbortCheck& abort)
{
    // libcurl is set up once, on the first call; if that fails, every call reports
    // HTTP_OPEN_FAILED.
    static CurlGlobal global;
    // No room even for the terminator.
    if (size == 0)
        return HTTP_URL_FAILED;
    buffer[0] = '\0';
    if (abort && abort())
        return HTTP_ABORTED;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(global.ok ? curl_easy_init() : nullptr, curl_easy_cleanup);
    if (!curl) {
        std::printf("Failed to open internet: %d\n", global.ok ? 1 : 2);
        return HTTP_OPEN_FAILED;
    }
    if (!acceptableUrl(url)) {
        std::printf("Failed to open Url: refused address\n");
        return HTTP_URL_FAILED;
    }
    // One byte is held back for the terminator.
    Sink sink{buffer, size - 1};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "My Url Browser");
    curl_easy_setopt(handle, CURLOPT_PROXY, ""); // direct, whatever the environment says
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Timeouts work without signals, so this can run off the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    if (abort) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkAbort);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &abort);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode result = curl_easy_perform(handle);
    // Terminated after whatever was collected, even when the transfer failed.
    buffer[sink.total] = '\0';
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return HTTP_ABORTED;
    // A write error with the buffer full is the deliberate stop made by collect, so the cut body
    // is returned.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && sink.full)) {
        std::printf("Failed to open Url: %d\n", static_cast<int>(result));
        return HTTP_URL_FAILED;
    }
    return static_cast<int>(sink.total);
}

// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in uppercase hex, so
// a space becomes "%20".
std::string percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}
