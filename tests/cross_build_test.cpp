// Decodes random well-formed streams and compares the results with
// fingerprints recorded from the 64-bit Linux build. The Windows build runs
// the same test under Wine, and the web player's tests check the same
// fingerprints in a browser. The PCM alone would hide most numeric faults in
// its truncation, so the reconstructed doubles are fingerprinted too: a fused
// or extended-precision operation anywhere changes them in the last place.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "superframe/azolf_over.h"
#include "superframe/channels_mixing.h"
#include "tests/support/random_stream.h"
#include "tests/support/recorded_decodes.h"

namespace zolftest {

// Found by argument lookup, so it lives in the namespace of the type.
void PrintTo(const RecordedDecode& decode, std::ostream* out)
{
    *out << decode.name;
}

} // namespace zolftest

namespace {

using zolftest::RecordedDecode;

// Decodes a stream from memory and fingerprints the doubles each super-frame
// leaves for the output stage.
class DoubleFingerprinter final : public ZOLFover::AZOLFover {
public:
    DoubleFingerprinter(const ZOLFover::DecoderParameters& parameters, const zolftest::ZolfFileLayout& fixture)
        : AZOLFover(parameters), fixture(fixture)
    {
    }

    std::uint64_t decodeAllSuperFrames()
    {
        while (decodeSuperFrame() == 0) {
        }
        return zolftest::fingerprint(doubles);
    }

private:
    std::int64_t readSuperFrame(std::uint8_t* destination) override
    {
        if (next >= fixture.superFrames.size())
            return -1;
        const zolftest::Bytes& bytes = fixture.superFrames[next];
        std::memcpy(destination, bytes.data(), bytes.size());
        return static_cast<std::int64_t>(bytes.size());
    }

    std::int32_t readAnchorSamples(double* destination) override
    {
        const std::uint32_t base = getParameters().framesPerSuperFrame * getParameters().samplesPerFrame;
        for (std::uint32_t i = 0; i < base; ++i)
            destination[i] = fixture.anchors[next * base + i];
        return static_cast<std::int32_t>(base);
    }

    std::uint32_t convertSamples(const std::uint8_t* source, std::uint32_t byteCount, double* destination) override
    {
        const unsigned width = fixture.bitsPerSample / 8;
        for (std::uint32_t i = 0; i < byteCount / width; ++i) {
            std::uint32_t bits = 0;
            for (unsigned b = 0; b < width; ++b)
                bits |= static_cast<std::uint32_t>(source[i * width + b]) << (8 * b);
            if (width == 2)
                destination[i] = static_cast<std::int16_t>(bits);
            else if (width == 4)
                destination[i] = static_cast<std::int32_t>(bits);
            else
                destination[i] = bits;
        }
        return byteCount / width;
    }

    std::int64_t writeOutput(ZOLFover::IRawDataBuffer& decoded) override
    {
        for (std::uint32_t c = 0; c < decoded.getCount(); ++c) {
            const double* data = decoded.getChannel(c)->getData();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
            doubles.insert(doubles.end(), bytes, bytes + decoded.getSize() * sizeof(double));
        }
        ++next;
        return 0;
    }

    const zolftest::ZolfFileLayout& fixture;
    std::size_t next = 0;
    zolftest::Bytes doubles;
};

class CrossBuildDecode : public testing::TestWithParam<RecordedDecode> {};

TEST_P(CrossBuildDecode, MatchesRecordedFingerprint)
{
    const RecordedDecode& c = GetParam();
    const auto file = zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(c.stream)),
                                              std::string(c.name) + ".wav");
    const zolftest::Bytes pcm = zolftest::decodeAll(file, c.upsampleFactor, c.stream.bitsPerSample, c.outputBits);
    ASSERT_FALSE(pcm.empty());
    const std::uint64_t actual = zolftest::fingerprint(pcm);
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, actual);
    EXPECT_EQ(actual, c.fingerprint) << "PCM fingerprint " << text;
}

TEST_P(CrossBuildDecode, ReconstructedDoublesMatchRecordedFingerprint)
{
    const RecordedDecode& c = GetParam();
    const zolftest::ZolfFileLayout fixture = zolftest::randomStream(c.stream);
    ZOLFover::DecoderParameters parameters;
    parameters.mixingSelector = ZOLFover::mixingSelectorFor(c.stream.mixingMode);
    parameters.framesPerSuperFrame = c.stream.framesPerSuperFrame;
    parameters.samplesPerFrame = c.stream.samplesPerFrame;
    parameters.bitsPerSample = c.stream.bitsPerSample;
    parameters.upsampleFactor = static_cast<std::uint32_t>(c.upsampleFactor);
    parameters.channelCount = c.stream.channelCount;
    parameters.domainPositionDivisor = c.stream.domainPositionDivisor;

    DoubleFingerprinter decoder(parameters, fixture);
    const std::uint64_t actual = decoder.decodeAllSuperFrames();
    EXPECT_EQ(decoder.getLastFault(), ZOLFover::DecodeFault::readFailed);
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, actual);
    EXPECT_EQ(actual, c.doublesFingerprint) << "doubles fingerprint " << text;
}

INSTANTIATE_TEST_SUITE_P(RandomStreams, CrossBuildDecode, testing::ValuesIn(zolftest::recordedDecodes),
                         [](const testing::TestParamInfo<RecordedDecode>& info) { return info.param.name; });

} // namespace
