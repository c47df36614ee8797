#ifndef HANDSCENE_SDPRECORD_H
#define HANDSCENE_SDPRECORD_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace handscene {

// A copy of the caller's service record with the RFCOMM channel written at channelOffset;
// empty when the offset lies outside the record.
std::optional<std::vector<uint8_t>> recordWithChannel(const std::vector<uint8_t>& record, size_t channelOffset,
                                                      uint8_t channel);

}

#endif
