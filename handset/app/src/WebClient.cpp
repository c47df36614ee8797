/*
 * Builds the web service's request URLs from the settings and downloads the whole web content in a
 * fixed order: the fixed user's watch list, then each listed user's RSS feed, then every feed
 * item's JPEG thumbnail. Each thumbnail is decoded and written to the data folder as a pixel cache
 * file named by thumbnailFileName, a shape that isThumbnailFileName recognises. loadWebContent
 * drives all of it and stops at the first failure. It turns a request's negative result into a
 * load code whose hundreds tell the stage. The parsers turn each fetched page into names or items.
 */
#include "handscene/app/WebClient.h"

#include "handscene/imaging/JpegThumbnail.h"
#include "handscene/platform/DataFile.h"
#include "handscene/platform/HttpClient.h"
#include "handscene/platform/Settings.h"

#include <cstdio>
#include <filesystem>

namespace handscene {

// Hosts come from the settings. The watch-list URL is complete and ends in the fixed user's name;
// the other three are bases that the methods below finish with an encoded name or link.
ServiceUrls::ServiceUrls(const Settings& settings)
    : watchList("http://" + settings.serviceHost + "//reelhive//watchlist.php//" + FIXED_USER),
      rssBase("http://" + settings.serviceHost + "//reelhive//rss.php//"),
      thumbBase("http://" + settings.serviceHost + "//reelhive//storage//thumb//"),
      videoBase("http://" + settings.videoHost + "//reelhive//video_get.php//")
{
}

std::string ServiceUrls::rss(const std::string& user) const
{
    return rssBase + percentEncode(user);
}

std::string ServiceUrls::thumbnail(const std::string& link) const
{
    const std::string encoded = percentEncode(link);
    // The encoded link appears twice, joined by an underscore: for the link v2001 the URL ends in
    // v2001_v2001.jpg.
    return thumbBase + encoded + "_" + encoded + ".jpg";
}

std::string ServiceUrls::video(const std::string& link) const
{
    // The link sits between the base and the //3GP_DOWN suffix, so an empty link gives
    // ...video_get.php////3GP_DOWN, the URL the shell test expects after a failed load.
    return videoBase + percentEncode(link) + "//3GP_DOWN";
}

std::string thumbnailFileName(int user, int item)
{
    // Example: user 2, item 7 gives img2-7.img.
    return "img" + std::to_string(user) + "-" + std::to_string(item) + ".img";
}

bool isThumbnailFileName(const std::string& name)
{
    // Scanning starts after the three-letter prefix. The lambda moves `at` over a run of digits
    // and reports false for an empty run.
    std::size_t at = 3;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9')
            ++at;
        return at > start;
    };
    // Trace for img3-12.img: the digits stop at 4, the dash moves `at` to 5, the digits stop at 7,
    // and the rest must be exactly .img. If the first run reaches the end of the name, comparing
    // the dash at the string's size just mismatches, so short names such as img3 return false.
    return name.compare(0, 3, "img") == 0 && digits() && name.compare(at++, 1, "-") == 0 && digits() &&
           name.compare(at, std::string::npos, ".img") == 0;
}

namespace {

// Fails, with the reason printed, for a file that cannot be written or is not a regular file.
bool writeCacheFile(const std::string& path, const std::vector<std::uint8_t>& pixels)
{
    DataFile file(path, DataFile::Mode::Write);
    if (!file.isOpen()) {
        std::printf("%s\n", file.failure().c_str());
        return false;
    }
    const bool written = file.writeAll(pixels.data(), pixels.size());
    // close() is evaluated before the write result, so the file is closed even after a failed
    // write; success needs both.
    return file.close() && written;
}

}

int loadWebContent(const Settings& settings, WebContent& content, const AbortCheck& leaving)
{
    const ServiceUrls urls(settings);
    std::vector<char> buffer(HTTP_BUFFER_SIZE);
    // One byte past the cap tells a larger thumbnail, one more holds the terminator.
    std::vector<char> thumbnail(MAX_THUMBNAIL_BYTES + 2);
    // Cleared first, so a failed or cancelled load leaves only what was gathered before it
    // stopped.
    content = WebContent();
    std::error_code ignored; // a directory that cannot be made shows as a failed cache write
    std::filesystem::create_directories(settings.dataDir, ignored);
    // A failed request gives `base` minus its result; a request ended by leaving gives no code.
    const auto get = [&](const std::string& url, std::vector<char>& into) {
        return httpGet(url, into.data(), into.size(), settings.httpTimeoutMs, leaving);
    };
    // Example: a request returning -3 gives 3 for the watch list, 103 for a feed and 203 for a
    // thumbnail; an abort gives LOAD_CANCELLED at any stage.
    const auto failure = [](int base, int r) { return r == HTTP_ABORTED ? int(LOAD_CANCELLED) : base - r; };
    int r = get(urls.watchList, buffer);
    if (r < 0)
        return failure(0, r);
    // The fixed user is always user 0, even when the watch list yields no names.
    content.userNames.push_back(FIXED_USER);
    for (std::string& name : parseWatchList(std::string_view(buffer.data(), std::size_t(r))))
        content.userNames.push_back(std::move(name));
    for (int u = 0; u < content.userCount(); ++u) {
        r = get(urls.rss(content.userNames[u]), buffer);
        if (r < 0)
            return failure(100, r);
        // Feeds are pushed in user order, so content.items[u] belongs to content.userNames[u], the
        // index the thumbnail loop relies on.
        content.items.push_back(parseRssItems(std::string_view(buffer.data(), std::size_t(r))));
        for (std::size_t k = 0; k < content.items[u].size(); ++k) {
            r = get(urls.thumbnail(content.items[u][k].link), thumbnail);
            if (r < 0)
                return failure(200, r);
            // Anything longer than the cap is reported as a decode failure rather than decoded
            // from a cut-off buffer.
            if (std::size_t(r) > MAX_THUMBNAIL_BYTES)
                return LOAD_THUMB_DECODE_FAILED;
            const std::vector<std::uint8_t> pixels =
                decodeJpegThumbnail(reinterpret_cast<const std::uint8_t*>(thumbnail.data()), std::size_t(r));
            // An empty pixel vector is taken as a failed decode and ends the whole load.
            if (pixels.empty())
                return LOAD_THUMB_DECODE_FAILED;
            // Example: user 1, item 0 is cached as img1-0.img under the documents path.
            const std::string path = settings.documentPath(thumbnailFileName(u, int(k)));
            if (!writeCacheFile(path, pixels)) {
                std::printf("Failed to write %s\n", path.c_str());
                return LOAD_CACHE_WRITE_FAILED;
            }
        }
    }
    return LOAD_OK;
}

}
