#ifndef HANDSCENE_TEST_SCRIPTEDBYTESOURCE_H
#define HANDSCENE_TEST_SCRIPTEDBYTESOURCE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace handscene_test {

// Serves bytes the way the serial port does, without a device: each chunk is what arrives
// before the line falls quiet, so one read returns at most the rest of the current chunk. An
// empty chunk is a read that timed out (0). After the last chunk every read returns
// `endResult` (0 for a silent device, negative for an error).
class ScriptedByteSource {
public:
    explicit ScriptedByteSource(std::vector<std::vector<uint8_t>> chunks, int endResult = 0)
        : m_chunks(chunks.begin(), chunks.end())
        , m_endResult(endResult)
    {
    }

    int read(uint8_t* buffer, int n)
    {
        if (m_chunks.empty())
            return m_endResult;
        std::vector<uint8_t>& chunk = m_chunks.front();
        if (chunk.empty()) {
            m_chunks.pop_front();
            return 0;
        }
        const int count = std::min(n, static_cast<int>(chunk.size()));
        std::memcpy(buffer, chunk.data(), static_cast<size_t>(count));
        chunk.erase(chunk.begin(), chunk.begin() + count);
        if (chunk.empty())
            m_chunks.pop_front();
        return count;
    }

    int readByte(uint8_t* byte) { return read(byte, 1); }

private:
    std::deque<std::vector<uint8_t>> m_chunks;
    int m_endResult;
};

}

#endif
