#ifndef OMBRIX_M3G_M3GOBJECTINPUTSTREAM_H
#define OMBRIX_M3G_M3GOBJECTINPUTSTREAM_H

#include "ombrix_m3g/Matrix.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ombrix_m3g {

// Reads an M3G file: checks its identifier and header, supplies the little-endian fields of
// every object, keeps the Adler-32 checksum of the bytes taken from the file and inflates
// compressed sections.
//
// Reads are confined to a window: the whole file between sections, the stored bytes of a
// section while its objects are read, or the inflated data of a compressed section. A field
// that does not fit in what the window has left throws std::runtime_error, so an object can
// never run on past its section or fall through from inflated data into the file.
class M3gObjectInputStream : public std::ifstream {
public:
    M3gObjectInputStream();
    ~M3gObjectInputStream() override;

    void processHeader();
    void printHeader() const;

    // Delivers up to n bytes from the current window; returns how many were delivered.
    int read(void* dst, int n);

    void resetChecksum() { m_checksum = 1; }
    uint32_t getChecksum() const { return m_checksum; }

    // File size minus the position taken so far, plus one.
    uint32_t bytesLeft();
    // Bytes the current window still holds.
    uint64_t bytesAvailable();

    bool hasBufferedData() const { return m_bufferActive; }

    // Inflates one section's zlib stream into the buffer, keeping at most dstLength bytes.
    // Returns the number of bytes produced, or a negative zlib code for bad data.
    int64_t uncompress(const void* src, uint32_t srcLength, uint32_t dstLength);

    // Windows for a section's objects; endObjects returns to reading the file.
    void beginStoredObjects(uint32_t length);
    void beginBufferedObjects();
    void endObjects();

    // Throws unless count elements of elementSize bytes can still be read.
    void checkArrayLength(uint64_t count, uint32_t elementSize);
    // Reads exactly n bytes; throws when the window holds fewer.
    void readBytes(void* dst, uint64_t n);
    // Drops n bytes of the current window; throws when it holds fewer.
    void skip(uint32_t n, const char* message);

    uint8_t readByte();
    bool readBoolean();
    int16_t readInt16();
    uint16_t readUInt16();
    int32_t readInt32();
    uint32_t readUInt32();
    float readFloat32();
    std::string readString();
    uint32_t readColorRGB();
    uint32_t readColorRGBA();
    float readByteNormalized();
    float readUInt16Normalized();
    std::vector<uint8_t> readByteArray();
    std::vector<uint16_t> readUInt16Array();
    std::vector<uint32_t> readUInt32Array();
    std::array<float, 3> readVector3D();
    Matrix readMatrix();
    void readMatrix(float* out);

    uint8_t versionMajor() const { return m_versionMajor; }
    uint8_t versionMinor() const { return m_versionMinor; }
    bool hasExternalReferences() const { return m_hasExternalReferences; }
    uint32_t totalFileSize() const { return m_totalFileSize; }
    uint32_t approximateContentSize() const { return m_approximateContentSize; }
    const std::string& authoringField() const { return m_authoringField; }

private:
    enum class Window { File, StoredObjects, BufferedObjects };

    size_t readFromFile(void* dst, size_t n, bool checksum);
    // A counted array of little-endian elements, each assembled from sizeof(T) bytes.
    template <class T, T (*assemble)(const uint8_t*)>
    std::vector<T> readArray();
    uint64_t fileSize();
    void dropBuffer();

    uint64_t m_fileSize = 0;
    bool m_fileSizeKnown = false;
    uint64_t m_position = 0; // bytes taken from the file; tellg cannot be trusted past its end
    Window m_window = Window::File;
    uint64_t m_windowEnd = 0; // file position where a stored section's objects end
    bool m_bufferActive = false;
    uint32_t m_checksum = 1;
    std::unique_ptr<uint8_t[]> m_buffer; // inflated data, not zero-filled first
    size_t m_bufferPos = 0;
    size_t m_bufferRemaining = 0;
    uint8_t m_versionMajor = 0;
    uint8_t m_versionMinor = 0;
    bool m_hasExternalReferences = false;
    uint32_t m_totalFileSize = 0;
    uint32_t m_approximateContentSize = 0;
    std::string m_authoringField;
};

}

#endif
