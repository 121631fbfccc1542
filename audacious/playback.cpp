#include "playback.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <libaudcore/runtime.h>

namespace zolfaud {

namespace {

// Frames handed to Audacious at a time: about 20 ms at 192 kHz, so that a
// seek or a stop is answered at once.
constexpr int64_t framesPerWrite = 4096;

int64_t readFrames(zolf_decoder* decoder, SampleRead read, void* buffer, int64_t frames)
{
    switch (read) {
    case SampleRead::Float:
        return zolf_decoder_read_float(decoder, static_cast<float*>(buffer), frames);
    case SampleRead::S32:
        return zolf_decoder_read_s32(decoder, static_cast<int32_t*>(buffer), frames);
    case SampleRead::Pcm:
        break;
    }
    return zolf_decoder_read_pcm(decoder, buffer, frames);
}

class Player {
public:
    Player(OpenedStream& stream, const PlaybackHost& host, const char* name)
        : stream_(stream), host_(host), name_(name),
          frameBytes_(static_cast<int64_t>(stream.info.channels) * stream.layout.bytesPerSample),
          buffer_(static_cast<size_t>(framesPerWrite * frameBytes_))
    {
    }

    bool run()
    {
        host_.openAudio(stream_.layout.audioFormat, stream_.info.output_rate, stream_.info.channels);
        while (!host_.checkStop()) {
            const int seekMs = host_.checkSeek();
            if (seekMs >= 0)
                seek(seekMs);
            if (silenceLeft_ > 0) {
                writeSilence();
                continue;
            }
            const int64_t frames = readFrames(stream_.decoder.get(), stream_.layout.read, buffer_.data(), framesPerWrite);
            if (frames == 0)
                return true;
            if (frames > 0)
                host_.writeAudio(buffer_.data(), static_cast<int>(frames * frameBytes_));
            else if (!skipBadSuperFrame())
                return false;
        }
        return true;
    }

private:
    // Exact to the frame at the output rate: where zolf_decoder_seek lands
    // for the millisecond asked.
    void seek(int ms)
    {
        const int64_t frame = std::min<int64_t>(int64_t{ms} * stream_.info.output_rate / 1000, stream_.info.frames);
        silenceLeft_ = 0;
        if (zolf_decoder_seek(stream_.decoder.get(), frame) != 0)
            AUDWARN("%s: cannot seek to %d ms: %s\n", name_, ms, zolf_last_error());
    }

    void writeSilence()
    {
        const int64_t frames = std::min(silenceLeft_, framesPerWrite);
        std::fill(buffer_.begin(), buffer_.end(), stream_.layout.silence);
        host_.writeAudio(buffer_.data(), static_cast<int>(frames * frameBytes_));
        silenceLeft_ -= frames;
    }

    // After a read stopped at a super-frame that cannot be decoded: moves
    // past it and plays its length as silence.
    bool skipBadSuperFrame()
    {
        const std::string why = zolf_last_error();
        zolf_decoder* decoder = stream_.decoder.get();
        const int64_t bad = zolf_decoder_bad_super_frame(decoder);
        if (bad < 0) {
            AUDERR("%s: %s\n", name_, why.c_str());
            return false;
        }
        const int64_t at = zolf_decoder_tell(decoder);
        const int64_t next = std::min((bad + 1) * stream_.info.frames_per_super_frame, stream_.info.frames);
        // Each skip must move forward, or the same read would fail forever.
        if (next <= at || zolf_decoder_seek(decoder, next) != 0) {
            AUDERR("%s: %s, and playback cannot move past it: %s\n", name_, why.c_str(), zolf_last_error());
            return false;
        }
        AUDWARN("%s: %s; playing %lld frames of silence for it\n", name_, why.c_str(),
                static_cast<long long>(next - at));
        silenceLeft_ = next - at;
        return true;
    }

    OpenedStream& stream_;
    const PlaybackHost& host_;
    const char* name_;
    const int64_t frameBytes_;
    std::vector<unsigned char> buffer_;
    int64_t silenceLeft_ = 0;
};

} // namespace

bool playStream(OpenedStream& stream, const PlaybackHost& host, const char* name)
{
    return Player(stream, host, name).run();
}

} // namespace zolfaud
