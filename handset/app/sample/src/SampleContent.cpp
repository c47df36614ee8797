/*
 * Builds the sample video-bookmark service: a fixed list of users and their items, the HTML watch
 * list and RSS feeds made from them, flat-colour JPEG thumbnails, and serveSample, which maps a
 * request path to one of these pages. It also makes the five flat-colour 24-bit BMP files of the
 * bitmap build. Pages are made afresh on each request from the users passed in.
 */
#include "handscene/sample/SampleContent.h"

#include "ImageFiles.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace handscene {

std::vector<SampleUser> sampleUsers()
{
    // User 0 is the fixed user: watchListPage skips index 0, and its name is also spelt out
    // literally in the page and in the watch path.
    return {
        {"ulvara", {{"v1001", "Harbour at dawn", {220, 40, 40}}, {"v1002", "Night market", {40, 200, 60}},
                    {"v1003", "Glacier walk", {50, 80, 220}}}},
        {"brisk", {{"v2001", "Tram ride", {230, 200, 30}}, {"v2002", "Kite festival", {200, 40, 200}}}},
        {"tamsin", {{"v3001", "Rooftop garden", {30, 200, 200}}, {"v3002", "Bakery morning", {240, 130, 30}},
                    {"v3003", "Rain on glass", {120, 120, 120}}, {"v3004", "Old lighthouse", {250, 250, 250}}}},
        {"odo", {{"v4001", "Desert road", {150, 90, 40}}}},
    };
}

std::string watchListPage(const std::vector<SampleUser>& users)
{
    std::string page = "<html><body><h1>ulvara</h1><p>ulvara is watching:</p><ul>\n";
    for (std::size_t u = 1; u < users.size(); ++u)
        page += "<li><a href=\"/reelhive/bookmarks.php/" + users[u].name + "\">" + users[u].name + "</a></li>\n";
    return page + "</ul></body></html>\n";
}

std::string rssFeed(const SampleUser& user)
{
    std::string feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + user.name +
                       "'s bookmarks</title><link>http://reelhive/</link>\n";
    for (const SampleItem& item : user.items)
        feed += "<item><title>" + item.title + "</title><link>" + item.link + "</link></item>\n";
    return feed + "</channel></rss>\n";
}

std::vector<std::uint8_t> thumbnailJpeg(Rgb colour, int width, int height)
{
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The white mark covers the top-left eighth in each direction: 32 x 16 pixels for the
            // default 256 x 128.
            const bool mark = x < width / 8 && y < height / 8;
            std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            p[0] = mark ? 255 : colour.r;
            p[1] = mark ? 255 : colour.g;
            p[2] = mark ? 255 : colour.b;
        }
    ombrix_test::JpegImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(rgb.begin(), rgb.end());
    image.quality = 95;
    const ombrix_test::Bytes jpeg = ombrix_test::writeJpeg(image);
    return std::vector<std::uint8_t>(jpeg.begin(), jpeg.end());
}

namespace {

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each % takes the next two characters as hexadecimal and skips past them, so "b%72isk"
        // decodes to "brisk".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

HttpResponse reply(int status, std::string body, std::string contentType = "text/html")
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}

HttpResponse serveSample(const std::vector<SampleUser>& users, const std::string& path)
{
    // Paths must match these strings exactly as written; the watch list answers only this one full
    // path.
    const std::string watch = "//reelhive//watchlist.php//ulvara";
    const std::string rss = "//reelhive//rss.php//";
    const std::string thumb = "//reelhive//storage//thumb//";
    if (path == watch)
        return reply(200, watchListPage(users));
    if (startsWith(path, rss)) {
        // The rest of the path after the prefix, percent-decoded, must equal a user's name
        // exactly; otherwise the request falls through to the 404.
        const std::string name = percentDecode(path.substr(rss.size()));
        for (const SampleUser& user : users)
            if (user.name == name)
                return reply(200, rssFeed(user), "application/rss+xml");
    }
    if (startsWith(path, thumb)) {
        const std::string file = percentDecode(path.substr(thumb.size()));
        for (const SampleUser& user : users)
            for (const SampleItem& item : user.items)
                if (file == item.link + "_" + item.link + ".jpg") {
                    const std::vector<std::uint8_t> jpeg = thumbnailJpeg(item.colour);
                    return reply(200, std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
                }
    }
    return reply(404, "<html><body>Not found</body></html>\n");
}

std::vector<std::uint8_t> encodeBmp24(int width, int height, const std::vector<std::uint8_t>& bgr)
{
    // Rows are padded to a multiple of four bytes: width 96 gives 288, already aligned, while
    // width 5 gives 15 rounded up to 16.
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = stride * height;
    std::vector<std::uint8_t> file(54 + pixelBytes, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // Little-endian header fields follow: file size, pixel offset 54 (14-byte file header plus
    // 40-byte info header), info header size, width, height, one plane, 24 bits per pixel and
    // image size.
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<std::uint32_t>(pixelBytes));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source = &bgr[std::size_t(y) * width * 3];
        // A positive height means bottom-up storage, so source row y lands at row height - 1 - y
        // of the file.
        std::copy(source, source + std::size_t(width) * 3, file.begin() + 54 + stride * (height - 1 - y));
    }
    return file;
}

Rgb sampleBitmapColour(int index)
{
    static const Rgb colours[] = {{220, 40, 40}, {40, 200, 60}, {50, 80, 220}, {230, 200, 30}, {200, 40, 200}};
    // Indices wrap modulo 5, so index 7 gets colour 2; these are the colours of the first five
    // items in sampleUsers.
    return colours[index % 5];
}

std::vector<std::uint8_t> sampleBitmap(int index)
{
    const int width = 96, height = 80;
    const Rgb colour = sampleBitmapColour(index);
    std::vector<std::uint8_t> bgr(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Outside the centred square the picture is black: the carousel never shows it.
            const bool inside = x >= 16 && x < 80 && y >= 8 && y < 72;
            std::uint8_t* p = &bgr[(std::size_t(y) * width + x) * 3];
            // Channels are written blue, green, red, the order encodeBmp24 expects.
            p[0] = inside ? colour.b : 0;
            p[1] = inside ? colour.g : 0;
            p[2] = inside ? colour.r : 0;
        }
    return encodeBmp24(width, height, bgr);
}

}
