#include "zolf_typefind.h"

#include "reader_io.h"
#include "typefind_io.h"
#include "zolf/zolf.h"

GST_DEBUG_CATEGORY_STATIC(zolf_typefind_debug);
#define GST_CAT_DEFAULT zolf_typefind_debug

namespace zolfgst {

namespace {

// The library's probe, run on the bytes GStreamer offers: for a file it
// can peek at the ZOLF header, MAP and FIND wherever they lie.
void findZolf(GstTypeFind* find, gpointer)
{
    TypeFindReader reader(find);
    if (zolf_probe_io(&readerIo<TypeFindReader>, &reader) != 1)
        return;
    GST_DEBUG("a complete ZOLF stream");
    gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, zolfMediaType);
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
