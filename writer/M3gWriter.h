#ifndef OMBRIX_WRITER_M3GWRITER_H
#define OMBRIX_WRITER_M3GWRITER_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrix_writer {

typedef std::vector<uint8_t> Bytes;

// Little-endian writer of M3G fields. Every method appends and returns the writer.
class FieldWriter {
public:
    FieldWriter& byte(uint8_t v);
    FieldWriter& boolean(bool v);
    FieldWriter& int16(int16_t v);
    FieldWriter& uint16(uint16_t v);
    FieldWriter& int32(int32_t v);
    FieldWriter& uint32(uint32_t v);
    FieldWriter& float32(float v);
    FieldWriter& objectIndex(uint32_t v) { return uint32(v); }
    FieldWriter& string(const std::string& text); // the bytes and a terminating 0
    FieldWriter& colorRGB(uint32_t rgb);          // 0x00RRGGBB as red, green, blue
    FieldWriter& colorRGBA(uint32_t argb);        // 0xAARRGGBB as red, green, blue, alpha
    FieldWriter& vector3D(float x, float y, float z);
    FieldWriter& matrix(const std::array<float, 16>& rowMajor);
    // Counted arrays; count overrides the element count written before them.
    FieldWriter& byteArray(const Bytes& values, std::optional<uint32_t> count = std::nullopt);
    FieldWriter& uint16Array(const std::vector<uint16_t>& values, std::optional<uint32_t> count = std::nullopt);
    FieldWriter& uint32Array(const std::vector<uint32_t>& values, std::optional<uint32_t> count = std::nullopt);
    FieldWriter& raw(const Bytes& bytes);

    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// One object: type byte, length (of the body unless overridden), body.
struct ObjectRecord {
    uint8_t type = 0;
    Bytes body;
    std::optional<uint32_t> length;
};
ObjectRecord object(uint8_t type, const FieldWriter& body);

// One section. Its object data is the encoded objects unless `payload` replaces it; scheme 1
// compresses that data with zlib unless `storedPayload` replaces what is stored. Every length
// and the checksum can be overridden, and `corruptChecksum` flips the computed one.
struct Section {
    uint8_t scheme = 0;
    std::vector<ObjectRecord> objects;
    std::optional<Bytes> payload;
    std::optional<Bytes> storedPayload;
    std::optional<uint32_t> totalLength;
    std::optional<uint32_t> uncompressedLength;
    std::optional<uint32_t> checksum;
    bool corruptChecksum = false;
};
Bytes encodeObjects(const std::vector<ObjectRecord>& objects);
Bytes encodeSection(const Section& section);
Bytes zlibCompress(const Bytes& data);

struct HeaderFields {
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 0;
    bool hasExternalReferences = false;
    std::optional<uint32_t> totalFileSize;          // else the size of the whole file
    std::optional<uint32_t> approximateContentSize; // else the same: referenced files are not counted
    std::string authoringField;
};

// The header object of those fields, the sizes left unset taken as `fileSize`.
ObjectRecord headerObject(const HeaderFields& fields, uint32_t fileSize);

const std::array<uint8_t, 12>& m3gIdentifier();

// A whole file: identifier, header section, further sections.
struct M3gFile {
    Bytes identifier = Bytes(m3gIdentifier().begin(), m3gIdentifier().end());
    HeaderFields header;
    // The header section's scheme, lengths and checksum; objects put here replace the header
    // object written from `header`.
    Section headerSection;
    std::vector<Section> sections;

    Bytes bytes() const;
};

}

#endif
