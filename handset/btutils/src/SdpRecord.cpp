/*
 * Returns a copy of an SDP record with the byte at channelOffset set to the channel, or nullopt if
 * the offset lies outside the record.
 */
#include "handscene/SdpRecord.h"

namespace handscene {

std::optional<std::vector<uint8_t>> recordWithChannel(const std::vector<uint8_t>& record, size_t channelOffset,
                                                      uint8_t channel)
{
    if (channelOffset >= record.size())
        return std::nullopt;
    std::vector<uint8_t> patched = record;
    patched[channelOffset] = channel;
    return patched;
}

}
