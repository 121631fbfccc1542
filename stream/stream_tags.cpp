#include "stream/stream_tags.h"

#include <cstdint>

namespace zolf {

namespace {

// Chunks after FIND: the length chunk, then the tags; a few more are
// stepped over, so that a later writer's chunk does not hide the tags.
constexpr int maxTrailingChunks = 8;

} // namespace

std::vector<Tag> readStreamTags(platform::File& file, const StreamHeader& header)
{
    if (header.valid != 1)
        return {};
    std::uint64_t at = std::uint64_t{header.findStart} + header.findSize + (header.findSize & 1);
    const std::uint64_t end = file.size();
    for (int chunk = 0; chunk < maxTrailingChunks && at + chunkHeaderBytes <= end; ++chunk) {
        std::uint8_t bytes[chunkHeaderBytes];
        if (!file.seek(static_cast<std::int64_t>(at), platform::SeekOrigin::begin) ||
            file.read(bytes, chunkHeaderBytes) != static_cast<std::int32_t>(chunkHeaderBytes))
            return {};
        const ChunkHeader chunkHeader = loadChunkHeader(bytes);
        at += chunkHeaderBytes;
        if (chunkHeader.id == listChunkId && chunkHeader.size >= 4 && chunkHeader.size <= maxInfoListBytes && at + chunkHeader.size <= end) {
            std::vector<std::uint8_t> body(chunkHeader.size);
            if (file.read(body.data(), chunkHeader.size) != static_cast<std::int32_t>(chunkHeader.size))
                return {};
            std::vector<Tag> tags = decodeInfoList(body.data(), body.size());
            if (!tags.empty())
                return tags;
        }
        at += std::uint64_t{chunkHeader.size} + (chunkHeader.size & 1);
    }
    return {};
}

} // namespace zolf
