#include "superframe/channels_mixing.h"

#include "format/zolf_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZOLFover {

namespace {

// Both variants form the sum and the difference of the pair from the values
// before the step; they differ only in the sign of the difference. With
// SSE2 two samples of each channel go through the same operations side by
// side (the negation flips the sign bit, as the scalar one does).
template <bool negateDifference>
void mixPair(IRawDataBuffer& buffer)
{
    double* a = buffer.getChannel(0)->getData();
    double* b = buffer.getChannel(1)->getData();
    const std::uint32_t n = buffer.getSize();
    std::uint32_t k = 0;
#if defined(__SSE2__)
    const __m128d signBit = _mm_set1_pd(-0.0);
    for (; k + 2 <= n; k += 2) {
        const __m128d x = _mm_loadu_pd(a + k);
        const __m128d y = _mm_loadu_pd(b + k);
        const __m128d difference = _mm_sub_pd(x, y);
        _mm_storeu_pd(a + k, _mm_add_pd(x, y));
        _mm_storeu_pd(b + k, negateDifference ? _mm_xor_pd(difference, signBit) : difference);
    }
#endif
    for (; k < n; ++k) {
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
    case zolf::sideMidMixing: return 2;
    case zolf::noMixing: return 0;
    default: return 1;
    }
}

MixerKind mixerKindFor(std::int32_t mixingSelector, std::uint32_t channelCount)
{
    if (channelCount >= 2) {
        if (mixingSelector == 1)
            return MixerKind::lPlusR;
        if (mixingSelector == 2)
            return MixerKind::lMinusR;
    }
    return MixerKind::none;
}

std::string_view mixerName(MixerKind kind)
{
    switch (kind) {
    case MixerKind::lPlusR: return "LplusRMixingChannels";
    case MixerKind::lMinusR: return "LminusRMixingChannels";
    case MixerKind::none: break;
    }
    return "NoneMixingChannels";
}

std::unique_ptr<IChannelsMixing> createMixer(std::int32_t mixingSelector, std::uint32_t channelCount)
{
    switch (mixerKindFor(mixingSelector, channelCount)) {
    case MixerKind::lPlusR: return std::make_unique<LplusRMixingChannels>();
    case MixerKind::lMinusR: return std::make_unique<LminusRMixingChannels>();
    case MixerKind::none: break;
    }
    return std::make_unique<NoneMixingChannels>();
}

} // namespace ZOLFover
