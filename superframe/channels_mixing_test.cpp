// Turning the coded channel pair back into left and right.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "superframe/channels_mixing.h"
#include "superframe/raw_data_buffer.h"

namespace {

using ZOLFover::IChannelsMixing;
using ZOLFover::LminusRMixingChannels;
using ZOLFover::LplusRMixingChannels;
using ZOLFover::NoneMixingChannels;
using ZOLFover::RawDataBuffer;

// The values must match the buffer's size exactly. On a mismatch the assertion leaves only this
// helper, before any sample is written, and the calling test goes on.
void fill(RawDataBuffer& buffer, std::uint32_t channel, const std::vector<double>& values)
{
    ASSERT_EQ(values.size(), buffer.getSize());
    double* data = buffer.getChannel(channel)->getData();
    for (std::size_t k = 0; k < values.size(); ++k)
        data[k] = values[k];
}

// Returns a copy, so later mixing does not change what a test has already taken.
std::vector<double> channelOf(RawDataBuffer& buffer, std::uint32_t channel)
{
    const double* data = buffer.getChannel(channel)->getData();
    return std::vector<double>(data, data + buffer.getSize());
}

struct MixCase {
    const char* name;
    std::int32_t selector;
    std::vector<double> left, right; // the results for the inputs below
};

// Five samples per channel, not a multiple of four, so that an unrolled
// loop that drops the tail shows.
const std::vector<double> channel0 = {3, 32767, -2.5, 0.25, 1e9};
// Paired with channel 0, the second sample gives a sum beyond 16 bits and a difference of zero,
// and the last gives a sum of zero and a difference of 2e9.
const std::vector<double> channel1 = {1, 32767, 4, -0.75, -1e9};

// The two mixers share the sum and differ in the sign of the difference: for 3 and 1 the results
// are 4 and 2, or 4 and -2. The last row copies channel0 and channel1, so both have to be defined
// above the table.
const MixCase mixCases[] = {
    {"L+R", 1, {4, 65534, 1.5, -0.5, 0}, {2, 0, -6.5, 1, 2e9}},
    {"L-R", 2, {4, 65534, 1.5, -0.5, 0}, {-2, -0.0, 6.5, -1, -2e9}},
    {"none", 0, channel0, channel1},
};

TEST(ChannelsMixing, MixesEverySampleOfThePairAndNoOtherChannel)
{
    for (const MixCase& c : mixCases) {
        SCOPED_TRACE(c.name);
        // Five samples in each of four channels. With SSE2 the mixer handles them as two pairs and
        // a single one left to the scalar loop, so one call runs both.
        RawDataBuffer buffer(5, 4);
        fill(buffer, 0, channel0);
        fill(buffer, 1, channel1);
        const std::vector<double> third = {7, 8, 9, 10, 11};
        const std::vector<double> fourth = {-7, -8, -9, -10, -11};
        fill(buffer, 2, third);
        fill(buffer, 3, fourth);

        const std::unique_ptr<IChannelsMixing> mixer = ZOLFover::createMixer(c.selector, 4);
        mixer->mix(buffer);
        // Unclamped: 32767 + 32767 stays 65534 for the output stage to clamp.
        EXPECT_EQ(channelOf(buffer, 0), c.left);
        EXPECT_EQ(channelOf(buffer, 1), c.right);
        EXPECT_EQ(channelOf(buffer, 2), third);
        EXPECT_EQ(channelOf(buffer, 3), fourth);
    }
}

TEST(ChannelsMixing, TwoChannelMixerOnOneChannelFailsBeforeWriting)
{
    RawDataBuffer buffer(3, 1);
    fill(buffer, 0, {1, 2, 3});
    LplusRMixingChannels plus;
    // Channel 1 is looked up before the loop starts, so the exception comes while channel 0 is
    // still unchanged.
    EXPECT_THROW(plus.mix(buffer), std::out_of_range);
    LminusRMixingChannels minus;
    EXPECT_THROW(minus.mix(buffer), std::out_of_range);
    EXPECT_EQ(channelOf(buffer, 0), (std::vector<double>{1, 2, 3}));
    NoneMixingChannels none;
    EXPECT_NO_THROW(none.mix(buffer));
}

TEST(ChannelsMixing, SelectorFromTheMixingModeWord)
{
    // Only the words 1 and 2 have a selector of their own; every other word, up to the largest,
    // falls back to 1.
    const struct {
        std::uint32_t mixingMode;
        std::int32_t selector;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 1}, {7, 1}, {UINT32_MAX, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ZOLFover::mixingSelectorFor(c.mixingMode), c.selector) << "mixingMode " << c.mixingMode;
}

// The kind that names the mixer is the kind that is built.
TEST(ChannelsMixing, MixerFromSelectorAndChannelCount)
{
    using enum ZOLFover::MixerKind;
    // Selectors other than 1 and 2 mean no mixing, negative ones included, and the channel count
    // is tested first.
    const struct {
        std::int32_t selector;
        std::uint32_t channels;
        ZOLFover::MixerKind kind;
    } cases[] = {
        {1, 2, lPlusR}, {2, 2, lMinusR}, {0, 2, none}, {3, 2, none}, {-1, 2, none},
        {1, 4, lPlusR}, {2, 3, lMinusR},
        // Fewer than two channels: nothing to mix, whatever the selector.
        {1, 1, none}, {2, 1, none}, {1, 0, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector) + " channels " + std::to_string(c.channels));
        EXPECT_EQ(ZOLFover::mixerKindFor(c.selector, c.channels), c.kind);
        const std::unique_ptr<IChannelsMixing> mixer = ZOLFover::createMixer(c.selector, c.channels);
        ASSERT_NE(mixer, nullptr);
        const bool isPlus = dynamic_cast<LplusRMixingChannels*>(mixer.get()) != nullptr;
        const bool isMinus = dynamic_cast<LminusRMixingChannels*>(mixer.get()) != nullptr;
        const bool isNone = dynamic_cast<NoneMixingChannels*>(mixer.get()) != nullptr;
        // All three checks together require that exactly one mixer class matches the kind.
        EXPECT_EQ(isPlus, c.kind == lPlusR);
        EXPECT_EQ(isMinus, c.kind == lMinusR);
        EXPECT_EQ(isNone, c.kind == none);
    }

    // The mode word 7 of a stereo stream ends up as L+R.
    const std::unique_ptr<IChannelsMixing> mixer = ZOLFover::createMixer(ZOLFover::mixingSelectorFor(7), 2);
    EXPECT_NE(dynamic_cast<LplusRMixingChannels*>(mixer.get()), nullptr);
}

} // namespace
