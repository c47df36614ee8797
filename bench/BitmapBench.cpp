// What Tesserine pays for a bitmap of the largest size it accepts (4096 x 4096, 24 bits): the
// thumbnail it shows, beside a plain read of the same file's bytes.
#include "handscene/app/ThumbnailPictures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A 4096 x 4096 bitmap of one colour, written once for the process.
const std::string& largestBitmap()
{
    static const std::string path = [] {
        // The process id in the name keeps two runs at the same time from writing the same file.
        const std::string file = "/tmp/ombrix-bitmap-bench-" + std::to_string(getpid()) + ".bmp";
        const std::uint32_t side = 4096;
        // The size is 54 header bytes plus 3 bytes a pixel: 54 + 4096 × 4096 × 3 = 50,331,702
        // bytes.
        const std::uint32_t size = 54 + side * side * 3;
        // Every byte starts as 0x60, so past the header each pixel carries the same bytes.
        std::vector<std::uint8_t> bytes(size, 0x60);
        const std::uint32_t fields[][2] = {{2, size}, {10, 54}, {14, 40}, {18, side}, {22, side}, {30, 0}, {34, 0}};
        bytes[0] = 'B';
        bytes[1] = 'M';
        // Each field is stored little-endian over four bytes, with byte i taking bits 8i to 8i+7
        // of the value.
        for (const auto& field : fields)
            for (int i = 0; i < 4; ++i)
                bytes[field[0] + std::uint32_t(i)] = std::uint8_t(field[1] >> (8 * i));
        bytes[26] = 1;
        bytes[27] = 0;
        bytes[28] = 24;
        bytes[29] = 0;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        std::atexit([] { std::remove(largestBitmap().c_str()); });
        return file;
    }();
    return path;
}

void BM_ThumbnailOfTheLargestBitmap(benchmark::State& state)
{
    const std::string& path = largestBitmap();
    for (auto _ : state)
        benchmark::DoNotOptimize(handscene::loadBmpThumbnail(path));
}

void BM_PlainReadOfTheLargestBitmap(benchmark::State& state)
{
    const std::string& path = largestBitmap();
    // At 1 MiB a call, the 50,331,702-byte file takes 48 full reads, then one read of 54 bytes,
    // then a final read returning 0 that ends the loop.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (read(fd, buffer.data(), buffer.size()) > 0) {
        }
        close(fd);
    }
}

// The plain read is registered first, so it runs first. The file is written during its set-up,
// before its timed loop.
BENCHMARK(BM_PlainReadOfTheLargestBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailOfTheLargestBitmap)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
