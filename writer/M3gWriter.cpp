/*
 * Encodes M3G files byte by byte. FieldWriter appends little-endian fields, and encodeObjects
 * frames records. encodeSection wraps records in a section with lengths and an Adler-32 checksum,
 * and M3gFile::bytes joins identifier, header section and the other sections. Each optional
 * override replaces a computed value exactly where it would be written, so inconsistent files can
 * be built along the same path.
 */
#include "M3gWriter.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace ombrix_writer {

FieldWriter& FieldWriter::byte(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

FieldWriter& FieldWriter::boolean(bool v) { return byte(v ? 1 : 0); }

// Low byte first: 0x1234 becomes 34 12.
FieldWriter& FieldWriter::uint16(uint16_t v)
{
    byte(uint8_t(v));
    return byte(uint8_t(v >> 8));
}

FieldWriter& FieldWriter::int16(int16_t v) { return uint16(uint16_t(v)); }

FieldWriter& FieldWriter::uint32(uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        byte(uint8_t(v >> shift));
    return *this;
}

FieldWriter& FieldWriter::int32(int32_t v) { return uint32(uint32_t(v)); }

// Writes the float's bit pattern as a little-endian 32-bit word, copied with memcpy rather than
// through a cast pointer.
FieldWriter& FieldWriter::float32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return uint32(bits);
}

FieldWriter& FieldWriter::string(const std::string& text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return byte(0);
}

FieldWriter& FieldWriter::colorRGB(uint32_t rgb)
{
    return byte(uint8_t(rgb >> 16)).byte(uint8_t(rgb >> 8)).byte(uint8_t(rgb));
}

// Alpha goes last: 0xFF808080 becomes 80 80 80 FF.
FieldWriter& FieldWriter::colorRGBA(uint32_t argb)
{
    return colorRGB(argb).byte(uint8_t(argb >> 24));
}

FieldWriter& FieldWriter::vector3D(float x, float y, float z)
{
    return float32(x).float32(y).float32(z);
}

FieldWriter& FieldWriter::matrix(const std::array<float, 16>& rowMajor)
{
    for (float v : rowMajor)
        float32(v);
    return *this;
}

// The count is written as 32 bits, then the bytes as they are; an overriding count need not match
// values.size().
FieldWriter& FieldWriter::byteArray(const Bytes& values, std::optional<uint32_t> count)
{
    uint32(count.value_or(uint32_t(values.size())));
    return raw(values);
}

FieldWriter& FieldWriter::uint16Array(const std::vector<uint16_t>& values, std::optional<uint32_t> count)
{
    uint32(count.value_or(uint32_t(values.size())));
    for (uint16_t v : values)
        uint16(v);
    return *this;
}

FieldWriter& FieldWriter::uint32Array(const std::vector<uint32_t>& values, std::optional<uint32_t> count)
{
    uint32(count.value_or(uint32_t(values.size())));
    for (uint32_t v : values)
        uint32(v);
    return *this;
}

FieldWriter& FieldWriter::raw(const Bytes& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ObjectRecord object(uint8_t type, const FieldWriter& body)
{
    ObjectRecord record;
    record.type = type;
    record.body = body.bytes();
    return record;
}

Bytes encodeObjects(const std::vector<ObjectRecord>& objects)
{
    FieldWriter w;
    for (const ObjectRecord& o : objects)
        w.byte(o.type).uint32(o.length.value_or(uint32_t(o.body.size()))).raw(o.body);
    return w.bytes();
}

Bytes zlibCompress(const Bytes& data)
{
    // compressBound gives the largest possible output; compress2 sets size to the bytes actually
    // produced, which resize keeps.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("zlibCompress failed");
    out.resize(size);
    return out;
}

Bytes encodeSection(const Section& section)
{
    // payload replaces the encoded objects. storedPayload replaces what is stored; otherwise
    // scheme 1 deflates data and any other scheme stores it unchanged.
    const Bytes data = section.payload ? *section.payload : encodeObjects(section.objects);
    const Bytes stored = section.storedPayload ? *section.storedPayload
        : section.scheme == 1                  ? zlibCompress(data)
                                               : data;
    FieldWriter w;
    // The default total length is the stored bytes plus 13: the scheme byte and three 32-bit
    // fields (two lengths and the checksum). uncompressedLength defaults to the data size before
    // compression.
    w.byte(section.scheme)
        .uint32(section.totalLength.value_or(uint32_t(stored.size() + 13)))
        .uint32(section.uncompressedLength.value_or(uint32_t(data.size())))
        .raw(stored);
    // Adler-32 over everything written so far, overridden lengths included, computed before the
    // checksum itself is appended.
    uint32_t checksum = uint32_t(adler32(adler32(0, nullptr, 0), w.bytes().data(), uInt(w.bytes().size())));
    if (section.corruptChecksum)
        checksum ^= 0x5A5A5A5Au;
    // An explicit checksum wins over both the computed and the corrupted value.
    w.uint32(section.checksum.value_or(checksum));
    return w.bytes();
}

ObjectRecord headerObject(const HeaderFields& fields, uint32_t fileSize)
{
    FieldWriter body;
    body.byte(fields.versionMajor)
        .byte(fields.versionMinor)
        .boolean(fields.hasExternalReferences)
        .uint32(fields.totalFileSize.value_or(fileSize))
        .uint32(fields.approximateContentSize.value_or(fileSize))
        .string(fields.authoringField);
    return object(0, body);
}

// The 12 bytes M3gFile writes first unless its identifier is replaced.
const std::array<uint8_t, 12>& m3gIdentifier()
{
    static const std::array<uint8_t, 12> id = {0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38, 0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    return id;
}

Bytes M3gFile::bytes() const
{
    Bytes rest;
    for (const Section& s : sections) {
        const Bytes b = encodeSection(s);
        rest.insert(rest.end(), b.begin(), b.end());
    }
    // Unless headerSection carries its own objects, the header object is built from header, with
    // fileSize for the unset size fields.
    const auto encodeHeader = [this](uint32_t fileSize) {
        Section h = headerSection;
        if (h.objects.empty())
            h.objects.push_back(headerObject(header, fileSize));
        return encodeSection(h);
    };
    // The sizes are fixed-width fields: writing them leaves a stored header's length unchanged.
    const Bytes h = encodeHeader(uint32_t(identifier.size() + encodeHeader(0).size() + rest.size()));
    Bytes out = identifier;
    out.reserve(out.size() + h.size() + rest.size());
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

}
