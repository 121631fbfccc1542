#pragma once

// A second decoder of one compressed super-frame, written for clarity alone:
// every step in the order the format defines it, one sample at a time, no
// plan, no kernels, no vectors of two. It tells a well-formed super-frame
// from a malformed one by the format's limits and rebuilds the former, so
// the fuzz target can hold the real decoder to the same verdict and to the
// same samples, bit for bit.

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "superframe/decoder_parameters.h"

namespace zolffuzz {

struct ReferenceDecode {
    bool wellFormed = false;
    std::vector<double> samples; // channel after channel, S doubles each, mixed
};

// `convert` turns stored samples (bitsPerSample / 8 bytes each) into doubles
// the way the decoder under test does; `anchors` are channel 0's F x N
// samples of the data chunk.
using ConvertStored = std::function<double(const std::uint8_t*)>;

inline ReferenceDecode referenceDecode(const ZOLFover::DecoderParameters& p, const std::uint8_t* bytes,
                                       std::uint32_t byteCount, const std::vector<double>& anchors,
                                       const ConvertStored& convert)
{
    struct Block {
        std::uint8_t code;
        std::uint64_t length;
        double offset = 0.0;
        std::uint32_t domainIndex = 0;
        double scale = 0.0;
    };
    const std::uint64_t U = p.upsampleFactor;
    const std::uint64_t frameLength = std::uint64_t{p.samplesPerFrame} * U;
    const std::uint64_t S = frameLength * p.framesPerSuperFrame;
    const std::uint32_t width = p.bitsPerSample / 8;
    ReferenceDecode result;
    std::vector<std::vector<Block>> channels(p.channelCount);
    std::uint64_t at = 0;

    // Codes: each channel's blocks cover exactly S output samples.
    for (auto& blocks : channels) {
        std::uint64_t covered = 0;
        while (covered < S) {
            if (at >= byteCount)
                return result;
            const std::uint8_t code = bytes[at++];
            const unsigned exponent = (code & 0x80) ? (code & 0x7F) % 32 : (code >> 5) & 3;
            const std::uint64_t length = (std::uint64_t{1} << exponent) * U;
            covered += length;
            if (covered > S)
                return result;
            blocks.push_back({code, length});
        }
    }
    // Stored offsets of channels 1 and up.
    for (std::size_t c = 1; c < channels.size(); ++c) {
        for (Block& block : channels[c]) {
            if (at + width > byteCount)
                return result;
            block.offset = convert(bytes + at);
            at += width;
        }
    }
    // Domain-index bytes, then scale bytes, for transformed blocks.
    for (int section = 0; section < 2; ++section) {
        for (auto& blocks : channels) {
            for (Block& block : blocks) {
                if (block.code & 0x80)
                    continue;
                if (at >= byteCount)
                    return result;
                const std::uint8_t byte = bytes[at++];
                if (section == 0) {
                    block.domainIndex = static_cast<std::uint32_t>(block.code & 0x07) << 8 | byte;
                } else {
                    const double magnitude = static_cast<double>(byte) / 255.0;
                    block.scale = (block.code & 0x08) ? -magnitude : magnitude;
                }
            }
        }
    }
    // Channel 0's offsets: the anchor at each block's first base-rate sample.
    std::uint64_t q = 0;
    for (Block& block : channels[0]) {
        block.offset = anchors[q];
        q += block.length / U;
    }

    result.samples.assign(S * p.channelCount, 0.0);
    std::vector<double> scratch(frameLength);
    for (std::size_t c = 0; c < p.channelCount; ++c) {
        std::size_t next = 0;
        for (std::uint64_t j = 0; j < p.framesPerSuperFrame; ++j) {
            double* frame = result.samples.data() + c * S + j * frameLength;
            // The frame's blocks tile it exactly, every domain inside it.
            std::vector<const Block*> items;
            std::uint64_t position = 0;
            while (position < frameLength) {
                const Block& block = channels[c][next++];
                if (position + block.length > frameLength)
                    return result;
                if (!(block.code & 0x80)) {
                    const double start = std::trunc(static_cast<double>(p.upsampleFactor) /
                                                    static_cast<double>(p.domainPositionDivisor) *
                                                    static_cast<double>(block.domainIndex));
                    if (!(start >= 0.0 && start + 2.0 * static_cast<double>(block.length) <=
                                              static_cast<double>(frameLength)))
                        return result;
                }
                items.push_back(&block);
                position += block.length;
            }
            std::uint64_t cursor = 0;
            for (const Block* block : items) {
                for (std::uint64_t k = 0; k < block->length; ++k)
                    frame[cursor + k] = block->offset;
                cursor += block->length;
            }
            for (int pass = 0; pass < 6; ++pass) {
                cursor = 0;
                for (const Block* block : items) {
                    const std::uint64_t L = block->length;
                    if (!(block->code & 0x80)) {
                        const double q = static_cast<double>(p.upsampleFactor) /
                                         static_cast<double>(p.domainPositionDivisor);
                        const double startValue = std::trunc(q * static_cast<double>(block->domainIndex));
                        const auto start = static_cast<std::uint64_t>(startValue);
                        double sum = 0.0;
                        for (std::uint64_t k = 0; k < L; ++k) {
                            scratch[k] = (frame[start + 2 * k] + frame[start + 2 * k + 1]) * 0.5;
                            sum = sum + scratch[k];
                        }
                        const double mean = sum / static_cast<double>(L);
                        for (std::uint64_t k = 0; k < L; ++k)
                            scratch[k] = scratch[k] - mean;
                        if (block->code & 0x10) {
                            for (std::uint64_t k = 0; k < L / 2; ++k)
                                std::swap(scratch[k], scratch[L - 1 - k]);
                        }
                        for (std::uint64_t k = 0; k < L; ++k) {
                            const double product = scratch[k] * block->scale;
                            frame[cursor + k] = product + block->offset;
                        }
                    }
                    cursor += L;
                }
            }
        }
    }
    // The pair back to left and right; fewer than two channels stay as they are.
    if (p.channelCount >= 2 && (p.mixingSelector == 1 || p.mixingSelector == 2)) {
        double* a = result.samples.data();
        double* b = a + S;
        for (std::uint64_t k = 0; k < S; ++k) {
            const double sum = a[k] + b[k];
            const double difference = a[k] - b[k];
            a[k] = sum;
            b[k] = p.mixingSelector == 2 ? -difference : difference;
        }
    }
    result.wellFormed = true;
    return result;
}

} // namespace zolffuzz
