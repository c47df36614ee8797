/*
 * Parses a GUID written as 8-4-4-4-12 hex digits into BtGuid fields, and lays those fields out
 * again as 16 bytes with the most significant byte first. HexReader keeps one cursor that read,
 * expect and skipSpace all advance, so guidFromText calls them in the order the text is written.
 * Any mismatch ends the parse with nullopt.
 */
#include "handscene/BtGuid.h"

#include <cctype>

namespace handscene {

namespace {

class HexReader {
public:
    // Holds a reference, not a copy, so the string must outlive the reader.
    explicit HexReader(const std::string& text) : m_text(text) {}

    // Exactly `digits` hex digits.
    bool read(int digits, uint32_t& value)
    {
        value = 0;
        for (int k = 0; k < digits; ++k, ++m_pos) {
            if (m_pos >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_pos])))
                return false;
            const char c = char(std::tolower(static_cast<unsigned char>(m_text[m_pos])));
            value = (value << 4) | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        return true;
    }
    // Consumes the character even when it does not match; callers stop at the first false, so the
    // moved cursor is never used.
    bool expect(char c) { return m_pos < m_text.size() && m_text[m_pos++] == c; }
    void skipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool atEnd() const { return m_pos == m_text.size(); }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

}

std::array<uint8_t, 16> BtGuid::bytes() const
{
    return {uint8_t(data1 >> 24), uint8_t(data1 >> 16), uint8_t(data1 >> 8), uint8_t(data1),
            uint8_t(data2 >> 8),  uint8_t(data2),       uint8_t(data3 >> 8), uint8_t(data3),
            data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]};
}

std::optional<BtGuid> guidFromText(const std::string& text)
{
    HexReader reader(text);
    BtGuid guid;
    uint32_t value = 0;
    reader.skipSpace();
    if (!reader.read(8, guid.data1) || !reader.expect('-'))
        return std::nullopt;
    if (!reader.read(4, value) || !reader.expect('-'))
        return std::nullopt;
    guid.data2 = uint16_t(value);
    if (!reader.read(4, value) || !reader.expect('-'))
        return std::nullopt;
    guid.data3 = uint16_t(value);
    // data4 holds the last two groups, two bytes then six, so the dash is checked just before byte
    // index 2.
    for (size_t k = 0; k < guid.data4.size(); ++k) {
        if (k == 2 && !reader.expect('-'))
            return std::nullopt;
        if (!reader.read(2, value))
            return std::nullopt;
        guid.data4[k] = uint8_t(value);
    }
    // Only whitespace may follow; braces, an extra digit or any other character leaves the reader
    // short of the end.
    reader.skipSpace();
    if (!reader.atEnd())
        return std::nullopt;
    return guid;
}

}
