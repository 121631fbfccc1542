#include "gst/zolf_typefind.h"

#include <memory>

#include "gst/typefind_byte_source.h"
#include "stream/stream_description.h"

GST_DEBUG_CATEGORY_STATIC(zolf_typefind_debug);
#define GST_CAT_DEFAULT zolf_typefind_debug

namespace zolfgst {

namespace {

// The container walk's own probe, run on the bytes GStreamer offers: for a
// file it can peek at the ZOLF header, MAP and FIND wherever they lie.
void findZolf(GstTypeFind* find, gpointer)
{
    try {
        const StreamDescription description = probeStream(std::make_shared<TypeFindByteSource>(find));
        if (description.isZolf == 0)
            return;
        GST_DEBUG("a ZOLF stream at %d Hz, %d bits", description.sampleRate, description.bitsPerSample);
        gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, zolfMediaType);
    } catch (...) {
        // Out of memory for the probe: the stream is left to other typefinders.
    }
}

} // namespace

gboolean registerZolfTypeFind(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(zolf_typefind_debug, "zolftypefind", 0, "ZOLF typefinder");
    GstCaps* caps = gst_caps_new_empty_simple(zolfMediaType);
    const gboolean registered =
        gst_type_find_register(plugin, zolfMediaType, GST_RANK_PRIMARY + 1, findZolf, "wav", caps, nullptr, nullptr);
    gst_caps_unref(caps);
    return registered;
}

} // namespace zolfgst
