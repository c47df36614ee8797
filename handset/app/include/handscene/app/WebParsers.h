#ifndef HANDSCENE_APP_WEBPARSERS_H
#define HANDSCENE_APP_WEBPARSERS_H

#include <string>
#include <string_view>
#include <vector>

namespace handscene {

constexpr int MAX_WATCHED_USERS = 4; // with the fixed user, five panels at most
constexpr int MAX_FEED_ITEMS = 5;

// The names of the users that the watch-list page links to after "watching" (at most four).
// The search never leaves `text`.
std::vector<std::string> parseWatchList(std::string_view text);

struct FeedItem {
    std::string link;
    std::string title;
};

// The first five items of an RSS feed that have both a title and a link, byte for byte.
std::vector<FeedItem> parseRssItems(std::string_view text);

}

#endif
