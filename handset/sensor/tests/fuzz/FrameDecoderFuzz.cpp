// The sensor's byte stream as the link consumes it: frames assembled from reads of varying
// length, decoded, fed to tilt detection and gesture capture, and the capture matched.
#include "ScriptedByteSource.h"

#include "handscene/FrameReader.h"
#include "handscene/GestureCapture.h"
#include "handscene/GestureMatching.h"
#include "handscene/TiltDetector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: the end of the stream (error or silence) and how the line cuts it into reads.
    const int endResult = (data[0] & 0x80) ? -5 : 0;
    const int cut = data[0] & 0x7F;
    std::vector<std::vector<uint8_t>> reads;
    size_t at = 1;
    for (int k = 0; at < size; ++k) {
        const size_t length = 1 + static_cast<size_t>((cut + 7 * k) % 16);
        const size_t end = at + length < size ? at + length : size;
        reads.emplace_back(data + at, data + end);
        at = end;
    }
    handscene_test::ScriptedByteSource source(std::move(reads), endResult);

    handscene::TiltDetector tilt;
    handscene::GestureCapture capture;
    capture.begin();
    handscene::AccelFrame frame{};
    int result;
    size_t frames = 0;
    while ((result = handscene::readFrame(source, frame)) > 0) {
        if (frame[0] != handscene::kFrameMarker || ++frames > size)
            std::abort();
        const handscene::AccelSample sample = handscene::toAcceleration(handscene::decodeFrame(frame));
        tilt.addSample(sample, true);
        capture.store(sample);
    }
    if (result != endResult)
        std::abort();

    handscene::GestureSamples samples = capture.end().samples;
    handscene::trimIdleSamples(samples);
    handscene::GestureSamples smoothed = samples;
    handscene::smoothSamples(smoothed);
    const int match = handscene::classifyGesture(smoothed, {{{0, 0, -10}}, smoothed});
    if (!smoothed.empty() && match != 0 && match != 1)
        std::abort();
    return 0;
}
