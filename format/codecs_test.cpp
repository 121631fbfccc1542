// The code byte and scale byte codecs: every field written comes back, on
// its own, from the byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "format/code_byte.h"
#include "format/scale_byte.h"

namespace {

TEST(CodeByte, EveryTransformedFieldComesBackAlone)
{
    for (unsigned exponent = 0; exponent <= zolf::maxTransformedExponent; ++exponent)
        for (const bool reversed : {false, true})
            for (const bool negative : {false, true})
                for (std::uint32_t index = 0; index <= zolf::maxDomainIndex; ++index) {
                    const std::uint8_t code = zolf::transformedCode(exponent, reversed, negative, index);
                    ASSERT_FALSE(zolf::isFlatCode(code)) << int{code};
                    ASSERT_EQ(zolf::codeExponent(code), exponent) << int{code};
                    ASSERT_EQ(zolf::codeReversed(code), reversed) << int{code};
                    ASSERT_EQ(zolf::codeNegative(code), negative) << int{code};
                    ASSERT_EQ(zolf::codeDomainIndex(code, zolf::domainIndexByte(index)), index) << int{code};
                }
}

// Every byte with bit 7 clear is some transformed block, so a reader and a
// writer that disagree on one field show on some byte.
TEST(CodeByte, EveryTransformedCodeIsWrittenAsItIsRead)
{
    for (unsigned code = 0; code < 0x80; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        EXPECT_EQ(zolf::transformedCode(zolf::codeExponent(byte), zolf::codeReversed(byte), zolf::codeNegative(byte),
                                        zolf::codeDomainIndex(byte, 0)),
                  byte);
    }
}

// The decoder takes a flat exponent modulo 32: A3 is as long as 83.
TEST(CodeByte, FlatExponentsWrapAtThirtyTwo)
{
    for (unsigned exponent = 0; exponent < 0x80; ++exponent) {
        const std::uint8_t code = zolf::flatCode(exponent);
        ASSERT_TRUE(zolf::isFlatCode(code)) << exponent;
        ASSERT_EQ(zolf::codeExponent(code), exponent % 32) << exponent;
    }
    EXPECT_EQ(zolf::codeExponent(0xA3), zolf::codeExponent(0x83));
}

TEST(ScaleByte, EveryByteIsTheNearestToItsOwnScale)
{
    for (unsigned k = 0; k < 256; ++k) {
        const auto byte = static_cast<std::uint8_t>(k);
        EXPECT_EQ(zolf::nearestScaleByte(zolf::scaleMagnitude(byte)), byte);
        EXPECT_EQ(zolf::blockScale(byte, false), zolf::scaleMagnitude(byte));
        EXPECT_EQ(zolf::blockScale(byte, true), -zolf::scaleMagnitude(byte));
    }
    EXPECT_EQ(zolf::scaleMagnitude(255), 1.0);
    EXPECT_EQ(zolf::nearestScaleByte(1.0), 255);
    EXPECT_EQ(zolf::nearestScaleByte(0.5 / 255.0), 1); // halves round up
}

} // namespace
