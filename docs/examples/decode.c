/*
 * decode: renders a ZOLF stream with libzolf, into a 32-bit WAVE file or as
 * raw PCM on standard output.
 *
 *   decode [-f FACTOR] IN.wav OUT.wav    32-bit WAVE_FORMAT_EXTENSIBLE file
 *   decode [-f FACTOR] IN.wav -          raw signed 32-bit little-endian
 *                                        interleaved PCM on standard output
 *
 * FACTOR is 1, 2, 4 ...; without it the stream renders at the highest rate
 * up to 192 kHz. The samples are those `zolf decode --bits 32` writes.
 *
 * A file is written as OUT.part and renamed to OUT only once every sample
 * is in it, so a failure leaves no half-written OUT and keeps an OUT that
 * was there before.
 *
 * Build: cc -std=c99 decode.c $(pkg-config --cflags --libs zolf) -o decode
 *
 * Copyright (c) The ZOLF authors. SPDX-License-Identifier: BSD-3-Clause
 */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zolf/zolf.h>

enum { FRAMES_PER_READ = 4096 };

/* RIFF, a 40-byte "fmt " chunk and the "data" chunk's header. RIFF sizes
 * are 32 bits wide, so the samples must fit in what that leaves. */
#define WAVE_HEADER_BYTES 68u
#define RIFF_MAX_BYTES 0xFFFFFFFFu

static void put_u16(unsigned char *at, unsigned value)
{
    at[0] = (unsigned char)(value & 0xFFu);
    at[1] = (unsigned char)((value >> 8) & 0xFFu);
}

static void put_u32(unsigned char *at, uint32_t value)
{
    put_u16(at, (unsigned)(value & 0xFFFFu));
    put_u16(at + 2, (unsigned)(value >> 16));
}

/* The usual speaker positions for 1 to 8 channels; none for more. */
static uint32_t channel_mask(int channels)
{
    static const uint32_t masks[] = {0x0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels >= 1 && channels <= 8 ? masks[channels] : 0u;
}

/* WAVE_FORMAT_EXTENSIBLE, as every reader expects of samples wider than
 * 16 bits. */
static int write_wave_header(FILE *out, const zolf_stream_info *info, uint32_t data_bytes)
{
    static const unsigned char pcm_subtype[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const unsigned block_align = (unsigned)info->channels * 4u;
    unsigned char h[WAVE_HEADER_BYTES];

    memcpy(h, "RIFF", 4);
    put_u32(h + 4, data_bytes + WAVE_HEADER_BYTES - 8u);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 40u);
    put_u16(h + 20, 0xFFFEu); /* WAVE_FORMAT_EXTENSIBLE */
    put_u16(h + 22, (unsigned)info->channels);
    put_u32(h + 24, (uint32_t)info->output_rate);
    put_u32(h + 28, (uint32_t)info->output_rate * block_align);
    put_u16(h + 32, block_align);
    put_u16(h + 34, 32u); /* bits per sample */
    put_u16(h + 36, 22u); /* size of the extension */
    put_u16(h + 38, 32u); /* valid bits */
    put_u32(h + 40, channel_mask(info->channels));
    memcpy(h + 44, pcm_subtype, sizeof pcm_subtype);
    memcpy(h + 60, "data", 4);
    put_u32(h + 64, data_bytes);
    return fwrite(h, 1, sizeof h, out) == sizeof h ? 0 : -1;
}

/* Why the last call failed: zolf_last_error's one line, which names the
 * file or the super-frame, or else the status's own words. Asked for right
 * after the failure, since the next call into the library may replace it. */
static const char *reason(zolf_status status)
{
    const char *detail = zolf_last_error();
    return detail[0] != '\0' ? detail : zolf_status_string(status);
}

/* Reads the whole stream and writes it to `out`; 0 when every frame the
 * decoder announced was written. */
static int copy_samples(zolf_decoder *decoder, const zolf_stream_info *info, const char *in_path, FILE *out,
                        const char *out_name)
{
    const size_t room = (size_t)FRAMES_PER_READ * (size_t)info->channels;
    int32_t *samples = malloc(room * sizeof *samples);
    unsigned char *bytes = malloc(room * 4u);
    int64_t written = 0;
    int result = -1;

    if (samples == NULL || bytes == NULL) {
        fputs("decode: out of memory\n", stderr);
        goto done;
    }
    for (;;) {
        const int64_t frames = zolf_decoder_read_s32(decoder, samples, FRAMES_PER_READ);
        size_t count;
        size_t i;
        if (frames == 0)
            break;
        if (frames < 0) {
            /* The position stays at the bad super-frame; a player could
             * seek past it, this program stops. */
            fprintf(stderr, "decode: %s: %s\n", in_path, reason(zolf_decoder_status(decoder)));
            goto done;
        }
        /* Little-endian whatever the machine's own order, as WAVE holds them. */
        count = (size_t)frames * (size_t)info->channels;
        for (i = 0; i < count; ++i)
            put_u32(bytes + 4 * i, (uint32_t)samples[i]);
        if (fwrite(bytes, 4, count, out) != count) {
            perror(out_name);
            goto done;
        }
        written += frames;
    }
    if (written != info->frames) {
        fprintf(stderr, "decode: %s: %" PRId64 " frames decoded of %" PRId64 "\n", in_path, written, info->frames);
        goto done;
    }
    result = 0;
done:
    free(bytes);
    free(samples);
    return result;
}

/* Writes the WAVE file beside OUT and puts it in place once complete. */
static int write_wave_file(zolf_decoder *decoder, const zolf_stream_info *info, const char *in_path,
                           const char *out_path)
{
    const uint64_t data_bytes = (uint64_t)info->frames * (uint64_t)info->channels * 4u;
    char *part_path;
    FILE *out;
    int result = -1;

    if (data_bytes > RIFF_MAX_BYTES - WAVE_HEADER_BYTES) {
        fprintf(stderr, "decode: %s: %" PRIu64 " bytes of samples do not fit a WAVE file\n", out_path, data_bytes);
        return -1;
    }
    part_path = malloc(strlen(out_path) + sizeof ".part");
    if (part_path == NULL) {
        fputs("decode: out of memory\n", stderr);
        return -1;
    }
    strcpy(part_path, out_path);
    strcat(part_path, ".part");

    out = fopen(part_path, "wb");
    if (out == NULL) {
        perror(part_path);
        free(part_path);
        return -1;
    }
    if (write_wave_header(out, info, (uint32_t)data_bytes) != 0)
        perror(part_path);
    else
        result = copy_samples(decoder, info, in_path, out, part_path);
    if (fclose(out) != 0 && result == 0) {
        perror(part_path);
        result = -1;
    }
    if (result == 0 && rename(part_path, out_path) != 0) {
        perror(out_path);
        result = -1;
    }
    if (result != 0)
        remove(part_path);
    free(part_path);
    return result;
}

int main(int argc, char **argv)
{
    zolf_decode_options options;
    zolf_decoder *decoder;
    zolf_stream_info info;
    zolf_status status = ZOLF_OK;
    const char *in_path;
    const char *out_path;
    int arg = 1;
    int result;

    zolf_decode_options_init(&options);
    if (argc == 5 && strcmp(argv[1], "-f") == 0) {
        char *end = NULL;
        const long factor = strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || factor < 1 || factor > 1024) {
            fprintf(stderr, "decode: -f takes 1, 2, 4 ... up to 1024, not '%s'\n", argv[2]);
            return 2;
        }
        options.factor = (int)factor;
        arg = 3;
    }
    if (argc - arg != 2) {
        fputs("usage: decode [-f FACTOR] IN.wav OUT.wav|-\n", stderr);
        return 2;
    }
    in_path = argv[arg];
    out_path = argv[arg + 1];

    decoder = zolf_decoder_open(in_path, &options, &status);
    if (decoder == NULL) {
        /* The status is the kind of failure, for a program to act on (a
         * player would hand a plain WAVE file, ZOLF_ERROR_NOT_ZOLF, to its
         * own reader); the reason is for a person. */
        fprintf(stderr, "decode: %s\n", reason(status));
        return 1;
    }
    zolf_decoder_info(decoder, &info);
    fprintf(stderr, "decode: %s: %d channel(s), %d Hz (%d x %d Hz), %" PRId64 " frames\n", in_path,
            info.channels, info.output_rate, info.factor, info.base_rate, info.frames);

    if (strcmp(out_path, "-") == 0) {
        result = copy_samples(decoder, &info, in_path, stdout, "standard output");
        if (fflush(stdout) != 0 && result == 0) {
            perror("standard output");
            result = -1;
        }
    } else {
        result = write_wave_file(decoder, &info, in_path, out_path);
    }
    zolf_decoder_close(decoder);
    return result == 0 ? 0 : 1;
}
