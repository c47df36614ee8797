/*
 * Pulls watched user names out of the watch-list page and link/title pairs out of an RSS feed by
 * plain substring search, with no HTML or XML parsing. loadWebContent hands both parsers the raw
 * response text. Each parser stops at the first incomplete entry or at its size cap and returns
 * what it has gathered, so malformed or empty text gives a short or empty list, never an error.
 */
#include "handscene/app/WebParsers.h"

namespace handscene {

std::vector<std::string> parseWatchList(std::string_view text)
{
    std::vector<std::string> names;
    std::string_view::size_type p = text.find("watching");
    // The search begins at the first "watching", so a page without it, such as a maintenance page,
    // yields no names.
    while (p != std::string_view::npos && p < text.size() && names.size() < MAX_WATCHED_USERS) {
        const std::string_view::size_type mark = text.find("bookmarks.php", p);
        // The name starts after the marker and one separator character.
        if (mark == std::string_view::npos || mark + 14 > text.size())
            break;
        const std::string_view::size_type start = mark + 14;
        const std::string_view::size_type end = text.find('"', start);
        if (end == std::string_view::npos)
            break;
        // Example: ...bookmarks.php/brisk" gives brisk; p then moves past the quote to look for
        // the next marker.
        names.emplace_back(text.substr(start, end - start));
        p = end + 1;
    }
    return names;
}

std::vector<FeedItem> parseRssItems(std::string_view text)
{
    std::vector<FeedItem> items;
    std::string_view::size_type p = text.find("<item>");
    while (p != std::string_view::npos && items.size() < MAX_FEED_ITEMS) {
        // Searching from the current <item> skips the channel's own title, which comes before the
        // first item.
        const std::string_view::size_type title = text.find("<title>", p);
        if (title == std::string_view::npos)
            break;
        // A title ends at the next '<', whatever tag it belongs to.
        const std::string_view::size_type titleEnd = text.find('<', title + 7);
        if (titleEnd == std::string_view::npos)
            break;
        const std::string_view::size_type link = text.find("<link>", titleEnd);
        if (link == std::string_view::npos)
            break;
        const std::string_view::size_type linkEnd = text.find('<', link + 6);
        if (linkEnd == std::string_view::npos)
            break;
        // Link text first, then title text, in FeedItem's member order:
        // <item><title>Pier</title><link>v5</link> gives link v5 and title Pier.
        items.push_back({std::string(text.substr(link + 6, linkEnd - link - 6)),
                         std::string(text.substr(title + 7, titleEnd - title - 7))});
        // The next item is sought after this one's link, so a feed with no further <item> ends the
        // loop.
        p = text.find("<item>", linkEnd);
    }
    return items;
}

}
