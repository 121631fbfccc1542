#pragma once

#include "stream_open.h"

namespace zolfaud {

// What playing needs of Audacious: the calls InputPlugin gives its
// subclasses, handed over by the plugin.
struct PlaybackHost {
    void (*openAudio)(int format, int rate, int channels);
    void (*writeAudio)(const void* data, int length);
    bool (*checkStop)();
    int (*checkSeek)();
};

// Plays the opened stream to its end or until Audacious stops it, seeking
// where Audacious asks. A super-frame that cannot be decoded plays as
// silence of its length, with a warning naming it. False, with the reason
// logged, when playing cannot go on. `name` names the file in the log.
bool playStream(OpenedStream& stream, const PlaybackHost& host, const char* name);

} // namespace zolfaud
