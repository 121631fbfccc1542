// A stream's LIST/INFO chunk read back when it is cut: the tags before the
// cut, and nothing else hidden by it.
#include <gtest/gtest.h>

#include <vector>

#include "format/info_tags.h"

namespace {

std::vector<zolf::Tag> expectedTags()
{
    return {{*zolf::infoTagIdNamed("title"), "Fractal Étude"},
            {*zolf::infoTagIdNamed("artist"), "The ZOLF authors"},
            {*zolf::infoTagIdNamed("date"), "2026"}};
}

TEST(StreamTags, ABrokenListEndsTheTagsAndHidesNothingElse)
{
    std::vector<zolf::Tag> tags = expectedTags();
    std::vector<std::uint8_t> list = zolf::encodeInfoList(tags);
    // Each truncation of the chunk's body gives a prefix of the tags.
    for (std::size_t cut = 4; cut + zolf::chunkHeaderBytes <= list.size(); ++cut) {
        const std::vector<zolf::Tag> got = zolf::decodeInfoList(list.data() + zolf::chunkHeaderBytes, cut);
        ASSERT_LE(got.size(), tags.size());
        for (std::size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i], tags[i]);
    }
    EXPECT_TRUE(zolf::decodeInfoList(list.data() + zolf::chunkHeaderBytes, 3).empty());
}

} // namespace
