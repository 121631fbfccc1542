#include "cli/wave_output.h"

#include <gtest/gtest.h>

namespace {

using zolfcli::WaveContainer;

TEST(ChooseContainer, ExtensibleBeyondStereo16AndRf64Past4GiB)
{
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    const struct {
        int channels;
        int bits;
        std::uint64_t bytes;
        WaveContainer container;
    } cases[] = {
        {1, 8, 1000, WaveContainer::wave},
        {2, 16, 1000, WaveContainer::wave},
        {2, 32, 1000, WaveContainer::waveExtensible},
        {1, 32, 1000, WaveContainer::waveExtensible},
        {3, 16, 1000, WaveContainer::waveExtensible},
        {6, 8, 1000, WaveContainer::waveExtensible},
        {2, 16, fourGiB - 8192, WaveContainer::wave},
        {2, 32, fourGiB - 8192, WaveContainer::waveExtensible},
        {2, 16, fourGiB - 100, WaveContainer::rf64},
        {2, 32, fourGiB * 3, WaveContainer::rf64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zolfcli::chooseContainer(c.channels, c.bits, c.bytes), c.container)
            << c.channels << " x " << c.bits << " bits, " << c.bytes << " bytes";
}

} // namespace
