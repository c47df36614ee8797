// Loading a generated ~20 MB scene (every object type, zlib sections, images) with
// Loader::load, beside reading the same file and inflating its sections with zlib alone. The
// difference is the engine's own cost: the stream reader, and creating and checking each object.
#include "GeneratedScene.h"
#include "TempFile.h"
#include "ombrix_m3g/Loader.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

using ombrix_writer::Bytes;

ombrix_writer::SceneShape sceneShape()
{
    return ombrix_writer::largeSceneShape();
}

const ombrix_test::TempFile& sceneFile()
{
    static const ombrix_test::TempFile file(ombrix_writer::generateScene(sceneShape()).bytes());
    return file;
}

Bytes readWhole(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    Bytes bytes(size_t(std::ftell(f)));
    std::rewind(f);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    return bytes;
}

uint32_t littleEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Standard output goes to /dev/null while the loader prints its header lines.
class QuietStdout {
public:
    QuietStdout() : m_saved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

void BM_ReadAndInflateWithZlibAlone(benchmark::State& state)
{
    const std::string& path = sceneFile().path();
    for (auto _ : state) {
        const Bytes file = readWhole(path);
        size_t at = 12; // the identifier
        while (at + 13 <= file.size()) {
            const uint8_t scheme = file[at];
            const uint32_t total = littleEndian32(&file[at + 1]);
            const uint32_t inflated = littleEndian32(&file[at + 5]);
            if (scheme == 1) {
                std::unique_ptr<uint8_t[]> out(new uint8_t[inflated]);
                uLongf size = inflated;
                uncompress(out.get(), &size, &file[at + 9], uLong(total - 13));
                benchmark::DoNotOptimize(out.get());
            }
            at += total;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(readWhole(path).size()));
}

void BM_LoadThroughTheLoader(benchmark::State& state)
{
    const std::string& path = sceneFile().path();
    QuietStdout quiet;
    for (auto _ : state) {
        ombrix_m3g::ObjectList objects;
        ombrix_m3g::Loader::load(path.c_str(), objects);
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(readWhole(path).size()));
}

BENCHMARK(BM_ReadAndInflateWithZlibAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThroughTheLoader)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // The loader echoes user parameters and the skinned mesh its bone matrices on standard
    // error: keep them out of the results.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);
    close(devNull);

    benchmark::Initialize(&argc, argv);
    std::printf("scene: %d meshes, %d objects, %.1f MB file\n", sceneShape().meshes,
                ombrix_writer::generatedObjectCount(sceneShape()), double(readWhole(sceneFile().path()).size()) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
