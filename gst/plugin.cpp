// The zolf plugin: the ZOLF typefinder and the zolfdec element.
#include <gst/gst.h>

#include "zolf_tags.h"
#include "zolf_typefind.h"
#include "zolfdec.h"

#ifndef PACKAGE
// GST_PLUGIN_DEFINE expands PACKAGE itself, as the source module, so it must exist by then.
#define PACKAGE "zolf"
#endif
#ifndef ZOLF_GST_VERSION
#define ZOLF_GST_VERSION "0.0.0"
#endif

namespace {

gboolean initPlugin(GstPlugin* plugin)
{
    zolfgst::registerZolfTags();
    // A failed typefinder registration skips the decoder's, and FALSE from either makes GStreamer
    // refuse the plugin.
    return zolfgst::registerZolfTypeFind(plugin) && zolfgst::registerZolfDec(plugin);
}

} // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zolf, "ZOLF fractal audio: typefinder and decoder", initPlugin,
                  ZOLF_GST_VERSION, "BSD", "zolf", ZOLF_HOMEPAGE)
