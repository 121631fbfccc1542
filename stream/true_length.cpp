/*
 * Checks a recorded stream length against the stream's own size and converts it to output samples
 * and a duration. readTrueLength needs the header's FIND, data, rate and ZOLF fields already
 * filled in, and stores a length only after trueLengthFits accepts it. trueOutputSamples and
 * streamLength rely on that: they take zero frames as no recorded length and use other values
 * without checking them again.
 */
#include "stream/true_length.h"

#include "format/zolf_words.h"

namespace zolf {

namespace {

// k where rate = sampleRate x 2^k, or -1.
int rateShift(std::uint32_t sampleRate, std::uint32_t rate)
{
    if (sampleRate == 0)
        return -1;
    // Widening to 64 bits keeps the shift from overflowing. From 44100, a rate of 176400 matches
    // at k = 2, while 48000 is passed at k = 1 (88200) and gives -1.
    for (int k = 0; k < 32 && (std::uint64_t{sampleRate} << k) <= rate; ++k) {
        if ((std::uint64_t{sampleRate} << k) == rate)
            return k;
    }
    return -1;
}

// ceil(frames x factor / 2^shift) without overflow: the whole base-rate
// samples and the remainder are scaled apart.
std::uint64_t scaleUp(std::uint64_t frames, int shift, std::uint32_t factor)
{
    // For 2401 frames, shift 2 and factor 2: whole is 600, rest is 1, (2 + 3) >> 2 is 1, and the
    // result is 1201.
    const std::uint64_t whole = frames >> shift;
    const std::uint64_t rest = frames & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t restScaled = (rest * factor + (std::uint64_t{1} << shift) - 1) >> shift;
    return whole * factor + restScaled;
}

} // namespace

bool trueLengthFits(const StreamHeader& header, TrueLength length)
{
    const int shift = rateShift(header.sampleRate, length.rate);
    if (shift < 0 || length.frames == 0)
        return false;
    const std::uint64_t perSuperFrame = baseSamplesPerSuperFrame(header.zolfWords);
    const std::uint64_t superFrames = wholeSuperFrames(dataFrames(header.dataSize, header.blockAlign), header.zolfWords);
    // With no whole super-frame, superFrames - 1 below would wrap round.
    if (superFrames == 0)
        return false;
    const std::uint64_t baseSamples = scaleUp(length.frames, shift, 1);
    // Three super-frames of 256 samples accept 513 to 768.
    return baseSamples > (superFrames - 1) * perSuperFrame && baseSamples <= superFrames * perSuperFrame;
}

void readTrueLength(platform::File& file, StreamHeader& header)
{
    // Cleared first, so that each early return below leaves no recorded length.
    header.trueLength = TrueLength{};
    header.trueLengthIgnored = 0;
    const std::uint64_t position = lengthChunkPosition(header.findStart, header.findSize);
    std::uint8_t bytes[lengthChunkBytes];
    if (position > INT32_MAX || !file.seek(static_cast<std::int64_t>(position), platform::SeekOrigin::begin) ||
        file.read(bytes, lengthChunkBytes) != static_cast<std::int32_t>(lengthChunkBytes))
        return;
    if (loadChunkHeader(bytes).id != lengthChunkId)
        return; // another encoder's file, or bytes of its own
    const TrueLength length = loadLengthChunk(bytes);
    if (trueLengthFits(header, length))
        header.trueLength = length;
    else
        header.trueLengthIgnored = 1;
}

std::optional<std::uint64_t> trueOutputSamples(const StreamHeader& header, std::uint32_t upsampleFactor)
{
    if (header.trueLength.frames == 0)
        return std::nullopt;
    return scaleUp(header.trueLength.frames, rateShift(header.sampleRate, header.trueLength.rate), upsampleFactor);
}

StreamLength streamLength(const StreamHeader& header)
{
    StreamLength length;
    const std::uint64_t frames = dataFrames(header.dataSize, header.blockAlign);
    length.superFrames = wholeSuperFrames(frames, header.zolfWords);
    length.wholeSamples = length.superFrames * baseSamplesPerSuperFrame(header.zolfWords);
    length.undecodedSamples = frames - length.wholeSamples;
    length.playedSamples = trueOutputSamples(header, 1).value_or(length.wholeSamples);
    // Does not wrap, since an accepted length ends within the last whole super-frame.
    length.paddingSamples = length.wholeSamples - length.playedSamples;
    const TrueLength& recorded = header.trueLength;
    length.durationFrames = recorded.frames != 0 ? recorded.frames : length.playedSamples;
    length.durationRate = recorded.frames != 0 ? recorded.rate : header.sampleRate;
    return length;
}

} // namespace zolf
