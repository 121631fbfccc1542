#pragma once

#include <gst/gst.h>

namespace zolfgst {

// The caps of a ZOLF stream before it is decoded.
inline constexpr const char* zolfMediaType = "audio/x-zolf";

// Registers the typefinder of ZOLF streams: a RIFF/WAVE file that carries a
// complete ZOLF layout is audio/x-zolf. It ranks above the RIFF typefinders
// and claims the stream with the maximum probability, which ends the search
// before audio/x-wav is suggested; a plain WAVE file is left to them.
gboolean registerZolfTypeFind(GstPlugin* plugin);

} // namespace zolfgst
