#ifndef HANDSCENE_BTTEXT_H
#define HANDSCENE_BTTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace handscene {

// Text travels the link as UTF-16LE with a terminating zero character; the helper's own
// interface speaks UTF-8. Malformed input on either side becomes U+FFFD.

// The UTF-16LE form of text up to its first NUL, with the terminating zero.
std::vector<uint8_t> encodeWireText(const std::string& utf8);

// text cut to at most maxCharacters characters, never inside a character.
std::string truncateCharacters(const std::string& utf8, size_t maxCharacters);

// The number of UTF-16 units text takes.
size_t utf16Length(const std::string& utf8);

// Turns received chunks back into text. Each zero-terminated piece of a chunk is one text;
// the piece after the last zero of a chunk is delivered with that chunk. Only the bytes
// received are read: an odd byte or the first half of a surrogate pair at the end of a chunk
// waits for the next one.
class WireTextDecoder {
public:
    std::vector<std::string> feed(const uint8_t* bytes, size_t count);
    // What is still waiting when the link ends: U+FFFD for an unfinished character, else empty.
    std::string finish();

private:
    std::vector<uint8_t> m_pending;
};

}

#endif
