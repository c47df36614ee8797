// Reading a file of zlib-compressed sections through the stream reader, beside inflating the
// same sections with zlib alone: the reader should cost little more than the inflation.
#include "M3gWriter.h"
#include "TempFile.h"
#include "ombrix_m3g/Loader.h"
#include "ombrix_m3g/M3gObjectInputStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace {

using ombrix_writer::Bytes;

// Twenty sections of four 256 KiB objects each, giving 20 MiB of raw object data before encoding.
const int SECTION_COUNT = 20;
const size_t OBJECTS_PER_SECTION = 4;
const size_t OBJECT_SIZE = 256 * 1024;

// The two benchmarks start from the same compressed bytes: the file feeds the stream reader, and
// compressedSections feeds zlib alone.
struct Corpus {
    std::vector<Bytes> compressedSections; // each section's stored zlib stream
    std::vector<uint32_t> inflatedSizes;
    std::unique_ptr<ombrix_test::TempFile> file;
    uint64_t inflatedTotal = 0;
};

// Vertex-like data: slowly varying 16-bit values with some noise, which deflates about 2:1.
Bytes vertexLikeData(size_t size, uint32_t seed)
{
    Bytes data(size);
    uint32_t state = seed;
    int value = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        state = state * 1664525u + 1013904223u;
        // The top byte of the state, taken modulo 64 and less 31, gives a step in [-31, 32]. The
        // value therefore wanders slowly, and it is written low byte first.
        value += int((state >> 24) % 64) - 31;
        data[i] = uint8_t(value);
        data[i + 1] = uint8_t(value >> 8);
    }
    return data;
}

const Corpus& corpus()
{
    static Corpus c = [] {
        Corpus built;
        ombrix_writer::M3gFile file;
        for (int s = 0; s < SECTION_COUNT; ++s) {
            ombrix_writer::Section section;
            section.scheme = 1;
            for (size_t o = 0; o < OBJECTS_PER_SECTION; ++o)
                section.objects.push_back(ombrix_writer::object(
                    250, ombrix_writer::FieldWriter().raw(vertexLikeData(OBJECT_SIZE, uint32_t(s * 31 + o)))));
            // The object encoding is compressed as a whole. The copy kept in compressedSections is
            // exactly the stream the reader will inflate.
            const Bytes inflated = ombrix_writer::encodeObjects(section.objects);
            section.payload = inflated;
            section.storedPayload = ombrix_writer::zlibCompress(inflated);
            built.compressedSections.push_back(*section.storedPayload);
            built.inflatedSizes.push_back(uint32_t(inflated.size()));
            built.inflatedTotal += inflated.size();
            file.sections.push_back(std::move(section));
        }
        // The whole file is written once, and the temporary file lives as long as the static
        // corpus.
        built.file.reset(new ombrix_test::TempFile(file.bytes()));
        return built;
    }();
    return c;
}

void BM_ReadThroughStreamReader(benchmark::State& state)
{
    const Corpus& c = corpus();
    for (auto _ : state) {
        ombrix_m3g::M3gObjectInputStream stream;
        // Each iteration opens the file and parses the header again, so their cost is included in
        // the timing.
        stream.open(c.file->path(), std::ios::in | std::ios::binary);
        stream.processHeader();
        ombrix_m3g::ObjectList objects;
        // Reads sections until the stream is exhausted. The object list only lasts for the
        // iteration.
        while (stream.bytesAvailable() > 0)
            benchmark::DoNotOptimize(ombrix_m3g::Loader::readSection(stream, objects));
    }
    // Counted in inflated bytes, like the zlib benchmark, so the two throughputs are directly
    // comparable.
    state.SetBytesProcessed(int64_t(state.iterations() * c.inflatedTotal));
}

void BM_InflateSectionsWithZlibAlone(benchmark::State& state)
{
    const Corpus& c = corpus();
    for (auto _ : state) {
        for (size_t s = 0; s < c.compressedSections.size(); ++s) {
            // The buffer is sized to the known inflated size, so uncompress gets exactly the room
            // it needs.
            std::unique_ptr<uint8_t[]> out(new uint8_t[c.inflatedSizes[s]]);
            uLongf size = c.inflatedSizes[s];
            uncompress(out.get(), &size, c.compressedSections[s].data(), uLong(c.compressedSections[s].size()));
            benchmark::DoNotOptimize(out.get());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * c.inflatedTotal));
}

BENCHMARK(BM_InflateSectionsWithZlibAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughStreamReader)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Every object of the corpus is of a type no class reads, which the reader reports on
    // standard error: keep that out of the results.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);
    close(devNull);

    benchmark::Initialize(&argc, argv);
    // Calling corpus() here builds it before any benchmark runs, so the build cost stays out of
    // the timings.
    uint64_t stored = 0;
    for (const Bytes& section : corpus().compressedSections)
        stored += section.size();
    std::printf("corpus: %d sections, %.1f MB stored, %.1f MB inflated\n", SECTION_COUNT, double(stored) / 1e6,
                double(corpus().inflatedTotal) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
