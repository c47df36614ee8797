// What a thumbnail cache write costs: a save of one 128 x 64 cache file (24,576 bytes) over the
// one before it, in a data folder holding a whole load's files, beside the bare calls of a
// careful save (a new file written, synced and renamed over the name).
#include "handscene/platform/DataFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::vector<std::uint8_t> PIXELS(128 * 64 * 3, 0x5A);

// A folder with the 25 cache files and 4 gesture templates of a load, made once for the process.
const std::string& dataFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ombrix-cache-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        for (int user = 0; user < 5; ++user)
            for (int item = 0; item < 5; ++item) {
                handscene::DataFile file(pattern + "/img" + std::to_string(user) + "-" + std::to_string(item) + ".img",
                                         handscene::DataFile::Mode::Write);
                file.writeAll(PIXELS.data(), PIXELS.size());
                file.close();
            }
        for (int t = 1; t <= 4; ++t) {
            handscene::DataFile file(pattern + "/gsx-" + std::to_string(t) + ".txt", handscene::DataFile::Mode::Write);
            file.writeAll("1 2 3 \n", 7);
            file.close();
        }
        std::atexit([] { std::filesystem::remove_all(dataFolder()); });
        return pattern;
    }();
    return folder;
}

void BM_SaveOfACacheFile(benchmark::State& state)
{
    const std::string path = dataFolder() + "/img2-3.img";
    for (auto _ : state) {
        handscene::DataFile file(path, handscene::DataFile::Mode::Write);
        const bool written = file.writeAll(PIXELS.data(), PIXELS.size());
        if (!(file.close() && written))
            state.SkipWithError("the save failed");
    }
}

void BM_BareWriteSyncRename(benchmark::State& state)
{
    const std::string path = dataFolder() + "/img2-4.img";
    const std::string temporary = dataFolder() + "/.img2-4.img.bare00";
    for (auto _ : state) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const bool saved = fd >= 0 && write(fd, PIXELS.data(), PIXELS.size()) == ssize_t(PIXELS.size()) &&
                           fsync(fd) == 0 && close(fd) == 0 && rename(temporary.c_str(), path.c_str()) == 0;
        if (!saved)
            state.SkipWithError("the bare save failed");
    }
}

}

BENCHMARK(BM_SaveOfACacheFile);
BENCHMARK(BM_BareWriteSyncRename);
BENCHMARK_MAIN();
