/*
 * Converts between UTF-8 strings and the link's wire text, which is UTF-16 little-endian units
 * closed by a zero unit. encodeWireText decodes UTF-8 into code points, with each bad byte
 * becoming U+FFFD. It then splits code points above U+FFFF into surrogate pairs and appends the
 * terminator. WireTextDecoder works the other way, chunk by chunk, holding an odd byte or an
 * unpaired high surrogate in m_pending until the next feed; finish turns any leftover into one
 * U+FFFD. truncateCharacters and utf16Length use the same UTF-8 decoder to count by characters.
 */
#include "handscene/BtText.h"

namespace handscene {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes UTF-8 into code points; stray, overlong, surrogate and out-of-range sequences
// give one U+FFFD per offending byte.
std::u32string decodeUtf8(const std::string& text)
{
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = uint8_t(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        // All continuation bytes must lie inside the text. For "\xE2\x82" at i=0, extra is 2 and
        // 0+2 < 2 fails, so the lead becomes U+FFFD and 0x82 is then tried on its own, giving a
        // second U+FFFD.
        bool complete = i + size_t(extra) < text.size();
        for (int k = 1; complete && k <= extra; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                complete = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms fail the minimum: C0 AF builds 0x2F, below 0x80, so only C0 is replaced
        // and AF gets its own U+FFFD on the next pass.
        if (!complete || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(REPLACEMENT);
            // Moving on by one byte, not by the sequence length, is what gives one replacement per
            // offending byte.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// Range checks are left to callers: the shown callers pass code points from decodeUtf8, U+FFFD, or
// values built by the wire decoder, all at most 0x10FFFF and none a surrogate.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void appendUnit(std::vector<uint8_t>& out, uint32_t unit)
{
    // Low byte first, which makes the units little-endian.
    out.push_back(uint8_t(unit & 0xFF));
    out.push_back(uint8_t(unit >> 8));
}

}

std::vector<uint8_t> encodeWireText(const std::string& utf8)
{
    std::vector<uint8_t> out;
    // Text from the first NUL on is dropped, because a zero unit would end the text on the wire.
    for (const char32_t cp : decodeUtf8(utf8.substr(0, utf8.find('\0')))) {
        if (cp < 0x10000) {
            appendUnit(out, cp);
        } else {
            // For U+1F600: 0x1F600-0x10000 is 0xF600; the high half is 0xD800+0x3D=0xD83D, the low
            // half 0xDC00+0x200=0xDE00, sent as 3D D8 00 DE.
            appendUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
            appendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    // An empty message encodes to just these two bytes, which sendText takes as nothing to send.
    appendUnit(out, 0);
    return out;
}

std::string truncateCharacters(const std::string& utf8, size_t maxCharacters)
{
    const std::u32string characters = decodeUtf8(utf8);
    std::string out;
    // Counts code points, not bytes, so a multibyte character is never split; invalid bytes come
    // back as U+FFFD.
    for (size_t i = 0; i < characters.size() && i < maxCharacters; ++i)
        appendUtf8(out, characters[i]);
    return out;
}

size_t utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (const char32_t cp : decodeUtf8(utf8))
        units += cp < 0x10000 ? 1 : 2;
    return units;
}

std::vector<std::string> WireTextDecoder::feed(const uint8_t* bytes, size_t count)
{
    std::vector<uint8_t> data;
    // Bytes left by the previous feed go first, so a split unit or surrogate pair joins up again.
    data.swap(m_pending);
    data.insert(data.end(), bytes, bytes + count);

    std::vector<std::string> texts;
    std::string piece;
    size_t i = 0;
    // When the loop ends, i is the first byte not used, so an odd trailing byte stays for the next
    // feed.
    for (; i + 1 < data.size(); i += 2) {
        const uint32_t unit = uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8);
        if (isHighSurrogate(unit)) {
            // The pair needs four bytes from i; breaking here leaves i on the high half, so
            // m_pending keeps it.
            if (i + 3 >= data.size())
                break; // the second half may come with the next chunk
            const uint32_t low = uint32_t(data[i + 2]) | (uint32_t(data[i + 3]) << 8);
            if (isLowSurrogate(low)) {
                appendUtf8(piece, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
            } else {
                // The unit after the high half is not consumed; the next pass decodes it on its
                // own.
                appendUtf8(piece, REPLACEMENT);
            }
        } else if (isLowSurrogate(unit)) {
            appendUtf8(piece, REPLACEMENT);
        } else if (unit == 0) {
            // Terminators in a row give no empty strings.
            if (!piece.empty())
                texts.push_back(piece);
            piece.clear();
        } else {
            appendUtf8(piece, unit);
        }
    }
    // Text without a terminator is handed over now, so the text that continues in the next chunk
    // comes out as a separate string.
    if (!piece.empty())
        texts.push_back(piece);
    // Keeps everything from i: nothing, an odd byte, or a high half still waiting for its pair.
    m_pending.assign(data.begin() + long(i), data.end());
    return texts;
}

std::string WireTextDecoder::finish()
{
    std::string rest;
    // Whatever was waiting, an odd byte or a high half, becomes a single U+FFFD.
    if (!m_pending.empty())
        appendUtf8(rest, REPLACEMENT);
    m_pending.clear();
    return rest;
}

}
