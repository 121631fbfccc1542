/*
 * Builds the report behind an opened file handle from a single header parse. The RIFF format
 * fields and the data chunk are described for whatever was read; stream words, lengths, factors
 * and tags follow only when the header is a ZOLF stream. Otherwise the report carries a reason and
 * a not-ZOLF status instead. The helpers each write their own part of one shared facts struct, and
 * the file is used only during the call.
 */
#include "libzolf/file_facts.h"

#include <cstdint>

#include "format/chunks.h"
#include "format/output_defaults.h"
#include "format/zolf_words.h"
#include "libzolf/names.h"
#include "libzolf/status_map.h"
#include "stream/decoder_factory.h"
#include "stream/stream_parser.h"
#include "stream/stream_tags.h"
#include "stream/true_length.h"
#include "stream/why_not_decoded.h"

namespace zolfapi {

namespace {

// The fmt fields as players see them, each as the int a description holds.
void describeFormat(const StreamHeader& header, zolf_file_facts& facts)
{
    facts.is_riff_wave = header.riffId == zolf::riffChunkId && header.waveId == zolf::waveFormId;
    facts.is_zolf = isZolfStream(header);
    facts.format_tag = header.formatTag;
    facts.channels = header.channels;
    facts.sample_rate = static_cast<int>(header.sampleRate);
    facts.byte_rate = static_cast<int>(header.byteRate);
    facts.block_align = header.blockAlign;
    facts.bits_per_sample = header.bitsPerSample;
}

void describeDataChunk(platform::File& file, const StreamHeader& header, zolf_file_facts& facts)
{
    facts.has_data_chunk = header.dataId == zolf::dataChunkId;
    // Without a data chunk both byte counts keep their initial values, so has_data_chunk must be
    // checked before they are read.
    if (facts.has_data_chunk == 0)
        return;
    facts.data_bytes = header.dataSize;
    const auto cut = zolf::dataChunkShortfall(file, header);
    // With no shortfall the held size equals the declared one; a cut file reports fewer bytes here
    // than in data_bytes.
    facts.data_bytes_held = static_cast<std::int64_t>(cut ? cut->heldBytes : header.dataSize);
}

// At the width a decode takes unless asked for another.
void describeFactors(const StreamHeader& header, zolf_file_facts& facts)
{
    const int bits = zolf::defaultOutputBits(header.bitsPerSample);
    // Factors 1, 2 and 4 combine to 7. The OR relies on the mask starting at zero.
    for (const std::uint32_t factor : zolf::renderableFactors(header, bits))
        facts.factors |= factor; // factor 2^k is bit k
    // An empty mask says nothing about the cause, so the status then comes from the check at 1.
    facts.decoder_status = facts.factors != 0 ? ZOLF_OK : statusFor(zolf::checkDecoderAt(header, 1, bits));
}

void describeStream(const StreamHeader& header, zolf_file_facts& facts)
{
    const zolf::ZolfWords& words = header.zolfWords;
    for (std::size_t i = 0; i < zolf::zolfWordCount; ++i)
        facts.words[i] = words[i];
    facts.mixer = mixerOf(header);
    // A channel count word of 1 with any mode but noMixing sets this; with 2 it stays false.
    facts.mixing_ignored = words[zolf::channelCountWord] < 2 && words[zolf::mixingModeWord] != zolf::noMixing;

    const zolf::StreamLength length = zolf::streamLength(header);
    facts.super_frames = static_cast<std::int64_t>(length.superFrames);
    facts.base_frames_per_super_frame = static_cast<std::int64_t>(zolf::baseSamplesPerSuperFrame(words));
    facts.base_frames = static_cast<std::int64_t>(length.playedSamples);
    facts.padding_base_frames = static_cast<std::int64_t>(length.paddingSamples);
    facts.undecoded_base_frames = static_cast<std::int64_t>(length.undecodedSamples);
    facts.recorded_frames = static_cast<std::int64_t>(header.trueLength.frames);
    facts.recorded_rate = static_cast<int>(header.trueLength.rate);
    facts.recorded_length_ignored = header.trueLengthIgnored;
    facts.duration_seconds = zolf::durationSeconds(length);
    describeFactors(header, facts);
}

} // namespace

FileReport reportOn(platform::File& file)
{
    FileReport report;
    // The caller's readability probe has already read one byte, so the position is no longer 0.
    file.seek(0, platform::SeekOrigin::begin);
    const StreamHeader header = parseStreamHeader(file);
    describeFormat(header, report.facts);
    describeDataChunk(file, header, report.facts);
    if (report.facts.is_zolf == 0) {
        report.notZolfReason = zolf::whyNotZolf(file, header);
        // describeFactors is skipped on this path, so the status has to be set here.
        report.facts.decoder_status = ZOLF_ERROR_NOT_ZOLF;
        return report;
    }
    describeStream(header, report.facts);
    report.tags = namedTags(zolf::readStreamTags(file, header));
    return report;
}

} // namespace zolfapi
