#pragma once

#include <cstdint>

namespace zolfplugin {

// The time of the decoded stream, kept as the time of the last seek plus
// the frames decoded since, so that no rounding adds up from read to read.
class DecodePosition {
public:
    void restart(int timeMs)
    {
        startMs = timeMs;
        frames = 0;
    }

    void advance(std::int64_t decodedFrames) { frames += decodedFrames; }

    int milliseconds(int outputRate) const
    {
        if (outputRate <= 0)
            return startMs;
        const std::int64_t ms = startMs + frames * 1000 / outputRate;
        return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
    }

private:
    int startMs = 0;
    std::int64_t frames = 0;
};

// The output sample that `timeMs` (not negative) falls on at `outputRate`,
// rounded to the nearest. Past 2^31 samples, as a long stream at a high rate
// goes: any time and rate an int holds give a position within 63 bits.
inline std::int64_t seekSamplePosition(int timeMs, int outputRate)
{
    if (timeMs <= 0 || outputRate <= 0)
        return 0;
    return (std::int64_t{timeMs} * outputRate + 500) / 1000;
}

} // namespace zolfplugin
