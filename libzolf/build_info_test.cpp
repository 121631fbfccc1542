// What the library says it holds, against what the build put in it (the
// build tells this test through ZOLF_EXPECT_*).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zolf/zolf.h"

namespace {

TEST(LibzolfBuild, FeaturesAndBuildStringNameWhatTheBuildHolds)
{
    const unsigned expected = ZOLF_FEATURE_DECODER | (ZOLF_EXPECT_ENCODER ? ZOLF_FEATURE_ENCODER : 0u) |
                              (ZOLF_EXPECT_THREADS ? ZOLF_FEATURE_THREADS : 0u);
    EXPECT_EQ(zolf_features(), expected);

    std::string parts = "decoder";
    if (ZOLF_EXPECT_ENCODER)
        parts += ", encoder";
    if (ZOLF_EXPECT_THREADS)
        parts += ", threads";
    EXPECT_EQ(std::string(zolf_build_string()),
              std::string("libzolf ") + zolf_version_string() + " (" + parts + "; " + ZOLF_EXPECT_TARGET + ")");
}

// Built with or without the encoder, a program that fills its options
// first gets the same defaults.
TEST(LibzolfBuild, EncodeOptionsDefaultToFullQualityAndZeros)
{
    zolf_encode_options options;
    std::memset(&options, 0xA5, sizeof options);
    zolf_encode_options_init(&options);

    zolf_encode_options expected;
    std::memset(&expected, 0, sizeof expected);
    expected.quality = 10;
    EXPECT_EQ(std::memcmp(&options, &expected, sizeof options), 0);
    zolf_encode_options_init(nullptr);
}

} // namespace
