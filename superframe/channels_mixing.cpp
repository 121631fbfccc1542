#include "superframe/channels_mixing.h"

namespace ZOLFover {

namespace {

// Both variants form the sum and the difference of the pair from the values
// before the step; they differ only in the sign of the difference.
template <bool negateDifference>
void mixPair(IRawDataBuffer& buffer)
{
    double* a = buffer.getChannel(0)->getData();
    double* b = buffer.getChannel(1)->getData();
    const std::uint32_t n = buffer.getSize();
    for (std::uint32_t k = 0; k < n; ++k) {
        const double sum = a[k] + b[k];
        const double difference = a[k] - b[k];
        a[k] = sum;
        b[k] = negateDifference ? -difference : difference;
    }
}

} // namespace

void LplusRMixingChannels::mix(IRawDataBuffer& buffer)
{
    mixPair<false>(buffer);
}

void LminusRMixingChannels::mix(IRawDataBuffer& buffer)
{
    mixPair<true>(buffer);
}

std::int32_t mixingSelectorFor(std::uint32_t mixingMode)
{
    switch (mixingMode) {
    case 1: return 2;
    case 2: return 0;
    default: return 1;
    }
}

std::unique_ptr<IChannelsMixing> createMixer(std::int32_t mixingSelector, std::uint32_t channelCount)
{
    if (channelCount >= 2) {
        if (mixingSelector == 1)
            return std::make_unique<LplusRMixingChannels>();
        if (mixingSelector == 2)
            return std::make_unique<LminusRMixingChannels>();
    }
    return std::make_unique<NoneMixingChannels>();
}

} // namespace ZOLFover
