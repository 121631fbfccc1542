#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "superframe/raw_data_buffer.h"

namespace ZOLFover {

// Turns a coded channel pair (channels 0 and 1) back into left and right,
// in place. Channels 2 and above are never touched.
class IChannelsMixing {
public:
    virtual void mix(IRawDataBuffer& buffer) = 0;
    virtual ~IChannelsMixing() = default;
};

// (a, b) = ((L + R)/2, (L - R)/2) becomes (L, R).
class LplusRMixingChannels final : public IChannelsMixing {
public:
    void mix(IRawDataBuffer& buffer) override;
};

// (a, b) = ((L - R)/2, (L + R)/2) becomes (L, R).
class LminusRMixingChannels final : public IChannelsMixing {
public:
    void mix(IRawDataBuffer& buffer) override;
};

class NoneMixingChannels final : public IChannelsMixing {
public:
    void mix(IRawDataBuffer&) override {}
};

// The stream word `mixingMode` as the decoder parameters carry it.
std::int32_t mixingSelectorFor(std::uint32_t mixingMode);

enum class MixerKind { lPlusR, lMinusR, none };

// 1 gives L+R, 2 gives L-R, anything else no mixing. A stream of fewer than
// two channels has no pair to mix and plays unmixed whatever its selector.
MixerKind mixerKindFor(std::int32_t mixingSelector, std::uint32_t channelCount);

// The mixer's class name, e.g. "LplusRMixingChannels".
std::string_view mixerName(MixerKind kind);

std::unique_ptr<IChannelsMixing> createMixer(std::int32_t mixingSelector, std::uint32_t channelCount);

} // namespace ZOLFover
