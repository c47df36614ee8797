/*
 * Checks the two page parsers against small hand-built inputs. parseWatchList collects the names
 * of bookmark links that appear after the word "watching", at most four. parseRssItems collects
 * title and link pairs from item elements, at most five, and keeps their text exactly as written.
 */
#include "handscene/app/WebParsers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace handscene;

namespace {

// Builds an anchor whose href and text both carry the name, the shape that parseWatchList matches.
std::string link(const std::string& name)
{
    return "<a href=\"/reelhive/bookmarks.php/" + name + "\">" + name + "</a>";
}

}

TEST(WebParsersTest, WatchListNamesFollowWatching)
{
    // The text never says "watching", so even a well-formed link gives no name.
    EXPECT_TRUE(parseWatchList("<p>nobody here " + link("x") + "</p>").empty());
    // The link before "watching" is skipped; only anna and bo follow it.
    EXPECT_EQ(parseWatchList(link("before") + " watching: " + link("anna") + link("bo")),
              (std::vector<std::string>{"anna", "bo"}));
    // Six links follow "watching", but only the first four, a to d, are returned.
    EXPECT_EQ(parseWatchList("watching " + link("a") + link("b") + link("c") + link("d") + link("e") + link("f")),
              (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(WebParsersTest, WatchListParsingStopsAtTheEndOfTheText)
{
    // The text lives in a buffer of exactly its size, so a read past it is seen by the sanitizers.
    const std::string page = "watching " + link("anna") + " bookmarks.php/unterminated";
    const auto buffer = std::make_unique<char[]>(page.size());
    std::copy(page.begin(), page.end(), buffer.get());
    EXPECT_EQ(parseWatchList(std::string_view(buffer.get(), page.size())), std::vector<std::string>{"anna"});
    // Each text ends partway through a bookmark link; the test asks only for at most one name and
    // no read past the end.
    for (const char* end : {"watching bookmarks.php", "watching bookmarks.php/", "watching bookmarks.php/\""}) {
        const std::string text = end;
        const auto exact = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), exact.get());
        const auto names = parseWatchList(std::string_view(exact.get(), text.size()));
        EXPECT_LE(names.size(), 1u) << end;
    }
}

TEST(WebParsersTest, RssItemsAreTakenByteForByte)
{
    const std::string feed = "<channel><title>Channel</title><link>http://c/</link>"
                             "<item><title> Spaced &amp; raw </title><link>v1</link></item>"
                             "<item><title>Two</title>\n<link>\nv2\n</link></item>";
    const std::vector<FeedItem> items = parseRssItems(feed);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, " Spaced &amp; raw ");
    EXPECT_EQ(items[0].link, "v1");
    // Newlines inside the link element are kept, not trimmed.
    EXPECT_EQ(items[1].link, "\nv2\n");
}

TEST(WebParsersTest, RssKeepsTheFirstFiveCompleteItems)
{
    std::string feed;
    for (int i = 0; i < 7; ++i)
        feed += "<item><title>t" + std::to_string(i) + "</title><link>l" + std::to_string(i) + "</link></item>";
    const auto items = parseRssItems(feed);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].link, "l4");
    EXPECT_TRUE(parseRssItems("<rss><channel><title>none</title></channel></rss>").empty());
    EXPECT_TRUE(parseRssItems("<item><title>no link</title></item>").empty());
    // The second item has no closing tags, so only the first, complete item is returned.
    EXPECT_EQ(parseRssItems("<item><title>a</title><link>b</link></item><item><title>c</title><link>d").size(), 1u);
    EXPECT_TRUE(parseRssItems("<item><title>").empty());
}
