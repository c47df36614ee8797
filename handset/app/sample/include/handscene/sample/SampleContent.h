#ifndef HANDSCENE_SAMPLE_SAMPLECONTENT_H
#define HANDSCENE_SAMPLE_SAMPLECONTENT_H

#include "handscene/sample/LoopbackHttpServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace handscene {

struct Rgb {
    std::uint8_t r, g, b;
};

struct SampleItem {
    std::string link;
    std::string title;
    Rgb colour; // the thumbnail's colour
};

struct SampleUser {
    std::string name;
    std::vector<SampleItem> items;
};

// A small video-bookmark service: user 0 is the fixed user, who watches all the others.
std::vector<SampleUser> sampleUsers();

// The service's pages, with the markers the program looks for.
std::string watchListPage(const std::vector<SampleUser>& users);
std::string rssFeed(const SampleUser& user);
// A flat thumbnail of the colour, `width` x `height`, with a white mark in its top-left corner.
std::vector<std::uint8_t> thumbnailJpeg(Rgb colour, int width = 256, int height = 128);

// Answers the service's request paths from `users`; anything else is a 404 page.
HttpResponse serveSample(const std::vector<SampleUser>& users, const std::string& path);

// Encoder of the sample bitmaps: 24-bit Windows bitmaps (blue-green-red rows top first;
// written bottom-up as bitmaps are).
std::vector<std::uint8_t> encodeBmp24(int width, int height, const std::vector<std::uint8_t>& bgr);

// The five sample bitmaps of the earlier build: 96 x 80, flat colours with a frame outside
// the centred 64 x 64 square.
Rgb sampleBitmapColour(int index); // index 0 to 4
std::vector<std::uint8_t> sampleBitmap(int index);

}

#endif
