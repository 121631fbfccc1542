/*
 * Builds the tag list that describes an open ZOLF stream to downstream elements and applications.
 * Facts taken from the decoder state (codec, the two rates, an average bitrate) go in first, then
 * the text tags the decoder reads from the stream, translated to GStreamer's names. The two rate
 * tags are not GStreamer's own, so they must be registered before a list is built with them.
 */
#include "zolf_tags.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace zolfgst {

void registerZolfTags()
{
    gst_tag_register(baseRateTag, GST_TAG_FLAG_META, G_TYPE_UINT, "ZOLF base rate",
                     "sample rate of the stream's data chunk, in Hz", nullptr);
    gst_tag_register(renderRateTag, GST_TAG_FLAG_META, G_TYPE_UINT, "ZOLF render rate",
                     "sample rate the stream is decoded at, in Hz", nullptr);
}

namespace {

// The stream's tags that GStreamer holds as text, by the stream's names.
const char* textTagNamed(std::string_view name)
{
    constexpr std::pair<std::string_view, const char*> textTags[] = {
        {"title", GST_TAG_TITLE},     {"artist", GST_TAG_ARTIST},       {"album", GST_TAG_ALBUM},
        {"genre", GST_TAG_GENRE},     {"comment", GST_TAG_COMMENT},     {"copyright", GST_TAG_COPYRIGHT},
        {"software", GST_TAG_APPLICATION_NAME},
    };
    for (const auto& [tagName, gstName] : textTags)
        if (name == tagName)
            return gstName;
    // Null sends the caller on to the tags that need parsing; the match is exact, so "Title" is
    // not "title".
    return nullptr;
}

// The stream's own tags, under GStreamer's names; a track number that is
// no number and a date that is no ISO 8601 date are left out.
void addStreamTags(GstTagList* tags, const zolf_decoder* decoder)
{
    // With the replace mode, a tag that occurs twice keeps its last usable value.
    for (int i = 0; i < zolf_decoder_tag_count(decoder); ++i) {
        const char* name = nullptr;
        const char* value = zolf_decoder_tag(decoder, i, &name);
        const std::string_view tag = name;
        if (const char* text = textTagNamed(tag))
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, text, value, nullptr);
        else if (tag == "tracknumber") {
            char* end = nullptr;
            const unsigned long number = std::strtoul(value, &end, 10);
            // Parsing stops at the first non-digit, so "3/12" gives 3; zero and values too large
            // for a guint are dropped.
            if (end != value && number > 0 && number <= G_MAXUINT)
                gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_TRACK_NUMBER, static_cast<guint>(number),
                                 nullptr);
        } else if (tag == "date") {
            if (GstDateTime* date = gst_date_time_new_from_iso8601_string(value)) {
                gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_DATE_TIME, date, nullptr);
                // The list holds its own reference to the date.
                gst_date_time_unref(date);
            }
        }
    }
}

} // namespace

// The caller owns the returned list.
GstTagList* streamTags(const DecoderState& state)
{
    GstTagList* tags =
        gst_tag_list_new(GST_TAG_AUDIO_CODEC, "ZOLF", baseRateTag, static_cast<guint>(state.stream.base_rate),
                         renderRateTag, static_cast<guint>(state.info.rate), nullptr);
    const std::uint64_t bytes = state.reader ? state.reader->size() : 0;
    const std::uint64_t samples = state.totalSamples();
    if (bytes > 0 && samples > 0) {
        // Bits times rate over samples: 1,000,000 bytes holding 480,000 samples at 48,000 Hz last
        // 10 s, giving 800,000 bit/s. The scaling call keeps the intermediate product from
        // overflowing.
        const guint64 bitrate = gst_util_uint64_scale(bytes * 8, static_cast<guint64>(state.info.rate), samples);
        if (bitrate > 0 && bitrate <= G_MAXUINT)
            gst_tag_list_add(tags, GST_TAG_MERGE_REPLACE, GST_TAG_BITRATE, static_cast<guint>(bitrate), nullptr);
    }
    if (state.decoder)
        addStreamTags(tags, state.decoder.get());
    gst_tag_list_set_scope(tags, GST_TAG_SCOPE_STREAM);
    return tags;
}

} // namespace zolfgst
