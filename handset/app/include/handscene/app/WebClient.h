#ifndef HANDSCENE_APP_WEBCLIENT_H
#define HANDSCENE_APP_WEBCLIENT_H

#include "handscene/app/WebParsers.h"
#include "handscene/platform/HttpClient.h"

#include <array>
#include <string>
#include <vector>

namespace handscene {

struct Settings;

constexpr const char* FIXED_USER = "ulvara";
constexpr std::size_t HTTP_BUFFER_SIZE = 51200;
// A thumbnail is read whole up to 1 MiB; a larger one is a failed thumbnail (loading stops
// with LOAD_THUMB_DECODE_FAILED) rather than a picture cut short.
constexpr std::size_t MAX_THUMBNAIL_BYTES = std::size_t(1) << 20;

// The service's addresses for the configured hosts. Names and links from the service are
// percent-encoded into the paths.
struct ServiceUrls {
    std::string watchList;
    std::string rssBase;
    std::string thumbBase;
    std::string videoBase;

    explicit ServiceUrls(const Settings& settings);
    std::string rss(const std::string& user) const;
    std::string thumbnail(const std::string& link) const;
    std::string video(const std::string& link) const;
};

// What the service gave: user 0 is the fixed user, then the watched users.
struct WebContent {
    std::vector<std::string> userNames;
    std::vector<std::vector<FeedItem>> items; // per user, at most five
    int userCount() const { return static_cast<int>(userNames.size()); }
};

// Result codes of loadWebContent.
enum LoadResult {
    LOAD_OK = 0,
    LOAD_WATCHLIST_OPEN_FAILED = 1,
    LOAD_WATCHLIST_URL_FAILED = 2,
    LOAD_FEED_OPEN_FAILED = 101,
    LOAD_FEED_URL_FAILED = 102,
    LOAD_THUMB_OPEN_FAILED = 201,
    LOAD_THUMB_URL_FAILED = 202,
    LOAD_CACHE_WRITE_FAILED = 300,
    LOAD_THUMB_DECODE_FAILED = 400,
    LOAD_CANCELLED = -1, // the program is leaving: no failure
};

// The name of the thumbnail cache file of user u, item k (the device's "img<u>-<k>.img").
std::string thumbnailFileName(int user, int item);
// Whether a file name is a thumbnail cache file's, "img<user>-<item>.img".
bool isThumbnailFileName(const std::string& name);

// Downloads the watch list, every feed and every thumbnail, and writes the thumbnail cache
// files into the data directory; stops at the first failure with its code, or as soon as
// `leaving` says so, between requests or during one.
int loadWebContent(const Settings& settings, WebContent& content, const AbortCheck& leaving = {});

}

#endif
