#ifndef HANDSCENE_PLATFORM_HTTPCLIENT_H
#define HANDSCENE_PLATFORM_HTTPCLIENT_H

#include <cstddef>
#include <functional>
#include <string>

namespace handscene {

// Results of httpGet besides the byte count.
constexpr int HTTP_OPEN_FAILED = -1; // no session could be made
constexpr int HTTP_URL_FAILED = -2;  // the address was refused, or the transfer failed
constexpr int HTTP_ABORTED = -3;     // `abort` asked to stop

// Asked before a request and about once a second during it: true ends the request.
using AbortCheck = std::function<bool()>;

// HTTP GET of `url` into `buffer` of `size` bytes (at least 1): the body, cut at size - 1 bytes
// and terminated, and its length; the status code is not examined. Only http and https
// addresses without control characters are fetched; at most 5 redirects are followed, within
// those schemes; the whole request ends after `timeoutMs`, or as soon as `abort` says so.
int httpGet(const std::string& url, char* buffer, std::size_t size, long timeoutMs, const AbortCheck& abort = {});

// The address text as it may stand in a URL path: unreserved bytes kept, every other byte
// percent-encoded.
std::string percentEncode(const std::string& text);

}

#endif
