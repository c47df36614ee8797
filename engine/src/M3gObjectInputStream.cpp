/*
 * Reads M3G binary data through its std::ifstream base: a fixed identifier and a header, then
 * little-endian integers, floats, strings, colours and arrays. Every typed reader goes through
 * readBytes and read, which bound each read by bytesAvailable, so a value cut short by the current
 * window throws instead of reading on. The window is the rest of the file, an uncompressed section
 * ending at m_windowEnd (beginStoredObjects), or a buffer that uncompress fills by inflating a
 * compressed section (beginBufferedObjects). endObjects returns to whole-file reads. Bytes read
 * from the file are added to a running Adler-32 in m_checksum, while bytes taken from the inflated
 * buffer are not.
 */
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/Print.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ombrix_m3g {

namespace {

// The fixed 12 bytes a file must start with; processHeader compares them byte for byte.
const unsigned char M3G_IDENTIFIER[12] = {
    0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38, 0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A,
};

const char* const UNEXPECTED_END = "M3gObjectInputStream: unexpected end of data";

// Little-endian assembly works on any host, and compiles to a plain load on x86.
inline uint16_t littleEndian16(const uint8_t* b) { return uint16_t(b[0] | (b[1] << 8)); }
// Byte 0 is least significant: the bytes 01 02 03 04 give 0x04030201.
inline uint32_t littleEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// First output room for a section's inflated data: what the section declares, but never more
// than typical compression ratios allow on the bytes really present; when the data is larger
// the buffer grows while inflating, so a lying length cannot make a huge allocation.
size_t initialInflateRoom(uint32_t srcLength, uint32_t dstLength)
{
    // Example: srcLength 1000 gives 16000 + 65536 = 81536, so a section claiming dstLength
    // 10,000,000 starts with 81,536 bytes, while one claiming 500 gets exactly 500.
    const uint64_t plausible = uint64_t(srcLength) * 16 + 64 * 1024;
    return size_t(std::min<uint64_t>(plausible, dstLength));
}

}

M3gObjectInputStream::M3gObjectInputStream() {}

M3gObjectInputStream::~M3gObjectInputStream() {}

uint64_t M3gObjectInputStream::fileSize()
{
    // The size is found once, by seeking to the end and back to m_position, and then cached.
    // clear() drops eof or fail flags first, so that both seeks can work after a read has hit the
    // end.
    if (!m_fileSizeKnown) {
        m_fileSizeKnown = true;
        clear();
        seekg(0, std::ios::end);
        const std::streamoff end = tellg();
        // A failed tellg gives -1, which is stored as a size of 0.
        m_fileSize = end > 0 ? uint64_t(end) : 0;
        clear();
        seekg(std::streamoff(m_position), std::ios::beg);
    }
    return m_fileSize;
}

uint32_t M3gObjectInputStream::bytesLeft()
{
    return uint32_t(fileSize() - m_position + 1);
}

uint64_t M3gObjectInputStream::bytesAvailable()
{
    // Counts what the current window still allows: the unread inflated bytes, the distance to the
    // stored section's end, or the rest of the file.
    switch (m_window) {
    case Window::BufferedObjects:
        return m_bufferRemaining;
    case Window::StoredObjects:
        return m_windowEnd - m_position;
    case Window::File:
        break;
    }
    return fileSize() - m_position;
}

size_t M3gObjectInputStream::readFromFile(void* dst, size_t n, bool checksum)
{
    // Calls the base class read directly, because this class's own read is bounded by the window.
    // gcount may be less than n at the end of the file, and m_position advances only by what
    // really arrived.
    std::ifstream::read(static_cast<char*>(dst), std::streamsize(n));
    const size_t got = size_t(gcount());
    m_position += got;
    // The Adler-32 continues from m_checksum, so consecutive reads build one running sum.
    if (checksum && got > 0)
        m_checksum = uint32_t(adler32(m_checksum, static_cast<const Bytef*>(dst), uInt(got)));
    return got;
}

int M3gObjectInputStream::read(void* dst, int n)
{
    if (n <= 0)
        return 0;
    // Example: n = 100 with 30 bytes left in a stored section returns 30. With nothing left it
    // returns 0 rather than throwing.
    const size_t k = size_t(std::min<uint64_t>(uint64_t(n), bytesAvailable()));
    if (k == 0)
        return 0;
    if (m_window == Window::BufferedObjects) {
        // The buffered path copies from memory and touches neither the file position nor the
        // checksum.
        std::memcpy(dst, m_buffer.get() + m_bufferPos, k);
        m_bufferPos += k;
        m_bufferRemaining -= k;
        // The emptied buffer is freed, but m_window stays BufferedObjects, so later reads see
        // m_bufferRemaining 0 and return 0 until endObjects.
        if (m_bufferRemaining == 0)
            dropBuffer();
        return int(k);
    }
    return int(readFromFile(dst, k, true));
}

void M3gObjectInputStream::readBytes(void* dst, uint64_t n)
{
    // The whole length is checked up front, so a request larger than the window throws before any
    // byte is consumed.
    if (n > bytesAvailable())
        throw std::runtime_error(UNEXPECTED_END);
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        // read takes an int, so requests above INT_MAX are split into several calls.
        const int chunk = int(std::min<uint64_t>(n, std::numeric_limits<int>::max()));
        const int got = read(out, chunk);
        // Reached when the file delivers fewer bytes than bytesAvailable promised, for example
        // after a stream error.
        if (got <= 0)
            throw std::runtime_error(UNEXPECTED_END);
        out += got;
        n -= uint64_t(got);
    }
}

// Leaves m_window untouched; only the buffer and its counters are reset.
void M3gObjectInputStream::dropBuffer()
{
    m_bufferActive = false;
    m_bufferPos = 0;
    m_bufferRemaining = 0;
    m_buffer.reset();
}

void M3gObjectInputStream::beginStoredObjects(uint32_t length)
{
    // Checked against the current window, so a section cannot claim bytes past the end of the
    // file.
    if (length > bytesAvailable())
        throw std::runtime_error(UNEXPECTED_END);
    m_window = Window::StoredObjects;
    // m_windowEnd is an absolute file position, and bytesAvailable subtracts m_position from it.
    m_windowEnd = m_position + length;
}

void M3gObjectInputStream::beginBufferedObjects()
{
    // Only switches the source of reads; the bytes come from whatever uncompress last left in
    // m_buffer.
    m_window = Window::BufferedObjects;
}

void M3gObjectInputStream::endObjects()
{
    // Returns to whole-file reads and frees any unread inflated bytes of the section just
    // finished.
    m_window = Window::File;
    dropBuffer();
}

void M3gObjectInputStream::checkArrayLength(uint64_t count, uint32_t elementSize)
{
    // The product is taken in 64 bits and checked before callers size a vector by count. Example:
    // count 1,000,000 of 4-byte elements needs 4,000,000 bytes left, or it throws instead of
    // allocating.
    if (count * elementSize > bytesAvailable())
        throw std::runtime_error("M3gObjectInputStream: array length exceeds the data left");
}

void M3gObjectInputStream::skip(uint32_t n, const char* message)
{
    // Fails with the caller's message before consuming anything.
    if (n > bytesAvailable())
        throw std::runtime_error(message);
    // Discarded bytes pass through readBytes in 4 KiB pieces, so the position, the window and the
    // checksum move exactly as for real reads.
    uint8_t scratch[4096];
    while (n > 0) {
        const uint32_t chunk = std::min<uint32_t>(n, sizeof scratch);
        readBytes(scratch, chunk);
        n -= chunk;
    }
}

// Inflates srcLength bytes of zlib data into m_buffer and returns the count produced, or a
// negative zlib code on failure.
int64_t M3gObjectInputStream::uncompress(const void* src, uint32_t srcLength, uint32_t dstLength)
{
    // The old buffer is dropped first, so a failing call leaves no stale inflated bytes behind.
    dropBuffer();
    z_stream zs;
    // Zeroing leaves zalloc, zfree and opaque null, which makes zlib use its default allocators.
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        throw std::runtime_error("M3gObjectInputStream::uncompress:  Error while trying to init Zlib library.");

    // zlib's next_in is not const, but inflate only reads from it.
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(src));
    zs.avail_in = srcLength;
    size_t room = initialInflateRoom(srcLength, dstLength);
    std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
    size_t produced = 0;
    int result = Z_OK;
    while (true) {
        // The buffer doubles when full, capped at dstLength. Example: src 1000, dst 200,000:
        // 81,536, then 163,072, then 200,000; once that is full too, the loop stops.
        if (produced == room) {
            if (produced == dstLength)
                break; // data beyond the declared length is cut
            const size_t larger = size_t(std::min<uint64_t>(uint64_t(room) * 2, dstLength));
            std::unique_ptr<uint8_t[]> grown(new uint8_t[larger]);
            std::memcpy(grown.get(), out.get(), produced);
            out.swap(grown);
            room = larger;
        }
        zs.next_out = out.get() + produced;
        zs.avail_out = uInt(room - produced);
        result = inflate(&zs, Z_NO_FLUSH);
        // Recomputed from avail_out after each call, since inflate may fill only part of the room.
        produced = room - zs.avail_out;
        if (result != Z_OK)
            break; // stream end, bad data, or no progress possible (input cut short)
    }
    inflateEnd(&zs);

    // Only bad data and memory failure count as errors. Z_STREAM_END, Z_BUF_ERROR from input cut
    // short, and Z_OK after reaching dstLength all keep the output produced so far.
    if (result == Z_NEED_DICT)
        result = Z_DATA_ERROR;
    if (result == Z_DATA_ERROR || result == Z_MEM_ERROR)
        return result;

    m_buffer.swap(out);
    m_bufferPos = 0;
    m_bufferRemaining = produced;
    // An empty result leaves the buffer inactive.
    m_bufferActive = produced != 0;
    return int64_t(produced);
}

void M3gObjectInputStream::processHeader()
{
    unsigned char identifier[12];
    // The identifier is read outside the window check and kept out of the checksum; a short read
    // fails the comparison.
    const size_t got = readFromFile(identifier, sizeof identifier, false);
    if (got != sizeof identifier || std::memcmp(identifier, M3G_IDENTIFIER, sizeof identifier) != 0)
        throw std::runtime_error("M3gObjectInputStream::processHeader: M3G identifier incorrect");

    // The header section must be uncompressed (scheme 0), and its object must have type 0. The
    // lengths are read only to step past them, but they enter the checksum like any file bytes.
    if (readByte() != 0)
        throw std::runtime_error("M3gObjectInputStream::processHeader: Header compression scheme incorrect");
    readUInt32(); // total section length
    readUInt32(); // uncompressed length
    if (readByte() != 0)
        throw std::runtime_error("M3gObjectInputStream: Invalid object type for file header");
    readUInt32(); // object length

    m_versionMajor = readByte();
    m_versionMinor = readByte();
    if (m_versionMajor != 1 && m_versionMinor != 0)
        throw std::runtime_error("M3gObjectInputStream: M3G version not correct");

    m_hasExternalReferences = readBoolean();
    m_totalFileSize = readUInt32();
    m_approximateContentSize = readUInt32();
    // Ends at its terminating 0 byte.
    m_authoringField = readString();
    readUInt32(); // the header section's checksum is never verified
}

void M3gObjectInputStream::printHeader() const
{
    printField("M3G File Version %u.%d", unsigned(m_versionMajor), int(m_versionMinor));
    printField("HasEnternalReferences: %u", unsigned(m_hasExternalReferences));
    printField("TotalFileSize: %u", m_totalFileSize);
    printField("ApproximateContentSize: %u", m_approximateContentSize);
    printFieldWhole("AuthoringField: %s", m_authoringField.c_str());
}

// The typed readers build on readBytes, so a value cut short by the window throws UNEXPECTED_END.
uint8_t M3gObjectInputStream::readByte()
{
    uint8_t b;
    readBytes(&b, 1);
    return b;
}

bool M3gObjectInputStream::readBoolean()
{
    return readByte() != 0;
}

uint16_t M3gObjectInputStream::readUInt16()
{
    uint8_t b[2];
    readBytes(b, 2);
    return littleEndian16(b);
}

int16_t M3gObjectInputStream::readInt16()
{
    // Reinterprets the bits: 0xFFFF gives -1 on two's-complement hosts.
    return int16_t(readUInt16());
}

uint32_t M3gObjectInputStream::readUInt32()
{
    uint8_t b[4];
    readBytes(b, 4);
    return littleEndian32(b);
}

int32_t M3gObjectInputStream::readInt32()
{
    return int32_t(readUInt32());
}

float M3gObjectInputStream::readFloat32()
{
    // The bits are copied with memcpy, so the float gets the exact bit pattern without breaking
    // aliasing rules.
    const uint32_t bits = readUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string M3gObjectInputStream::readString()
{
    // Ends at the terminating 0 byte, or where the data ends.
    std::string text;
    char c;
    // Uses read rather than readBytes, so the end of the window ends the string instead of
    // throwing.
    while (read(&c, 1) == 1 && c != '\0')
        text.push_back(c);
    return text;
}

uint32_t M3gObjectInputStream::readColorRGB()
{
    uint8_t rgb[3];
    readBytes(rgb, 3);
    // Stored R, G, B become 0x00RRGGBB: the bytes 12 34 56 give 0x00123456.
    return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

uint32_t M3gObjectInputStream::readColorRGBA()
{
    uint8_t rgba[4];
    readBytes(rgba, 4);
    // Stored R, G, B, A become ARGB: the bytes 12 34 56 78 give 0x78123456.
    return (uint32_t(rgba[3]) << 24) | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
}

float M3gObjectInputStream::readByteNormalized()
{
    // 0 gives 0.0, 255 gives 1.0, and 128 gives about 0.502.
    return float(readByte() / 255.0);
}

float M3gObjectInputStream::readUInt16Normalized()
{
    return float(readUInt16() / 65535.0);
}

std::vector<uint8_t> M3gObjectInputStream::readByteArray()
{
    const uint32_t count = readUInt32();
    // The count is checked before the vector is allocated.
    checkArrayLength(count, 1);
    std::vector<uint8_t> values(count);
    readBytes(values.data(), count);
    return values;
}

// All count elements are read in one readBytes and then assembled from little-endian bytes by the
// function given as a template argument, so the result does not depend on host byte order.
template <class T, T (*assemble)(const uint8_t*)>
std::vector<T> M3gObjectInputStream::readArray()
{
    const uint32_t count = readUInt32();
    checkArrayLength(count, sizeof(T));
    // count is widened before the multiply.
    std::vector<uint8_t> bytes(size_t(count) * sizeof(T));
    readBytes(bytes.data(), bytes.size());
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = assemble(&bytes[i * sizeof(T)]);
    return values;
}

std::vector<uint16_t> M3gObjectInputStream::readUInt16Array()
{
    return readArray<uint16_t, littleEndian16>();
}

std::vector<uint32_t> M3gObjectInputStream::readUInt32Array()
{
    return readArray<uint32_t, littleEndian32>();
}

std::array<float, 3> M3gObjectInputStream::readVector3D()
{
    // Elements of a braced list are evaluated left to right, so x, y and z are read in stream
    // order.
    return {readFloat32(), readFloat32(), readFloat32()};
}

void M3gObjectInputStream::readMatrix(float* out)
{
    // out must hold 16 floats, which are filled in stream order.
    for (int i = 0; i < 16; ++i)
        out[i] = readFloat32();
}

Matrix M3gObjectInputStream::readMatrix()
{
    float values[16];
    readMatrix(values);
    Matrix m;
    m.set(values);
    return m;
}

}
