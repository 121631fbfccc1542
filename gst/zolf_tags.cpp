#include "zolf_tags.h"

namespace zolfgst {

void registerZolfTags()
{
    gst_tag_register(baseRateTag, GST_TAG_FLAG_META, G_TYPE_UINT, "ZOLF base rate",
                     "sample rate of the stream's data chunk, in Hz", nullptr);
    gst_tag_register(renderRateTag, GST_TAG_FLAG_META, G_TYPE_UINT, "ZOLF render rate",
                     "sample rate the stream is decoded at, in Hz", nullptr);
}

GstTagList* streamTags(const DecoderState& state)
{
    GstTagList* tags =
        gst_tag_list_new(GST_TAG_AUDIO_CODEC, "ZOLF", baseRateTag, static_cast<guint>(state.stream.base_rate),
                         renderRateTag, static_cast<guint>(state.info.rate), nullptr);
    const std::uint64_t bytes = state.reader ? state.reader->size() : 0;
    const std::uint64_t samples = state.totalSamples();
    if (bytes > 0 && samples > 0) {
        const guint64 bitrate = gst_util_uint64_scale(bytes * 8, static_cast<guint64>(state.info.rate), samples);
        if (bitrate > 0 && bitrate <= G_MAXUINT)
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_BITRATE, static_cast<guint>(bitrate), nullptr);
    }
    gst_tag_list_set_scope(tags, GST_TAG_SCOPE_STREAM);
    return tags;
}

} // namespace zolfgst
