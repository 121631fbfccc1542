/*
 * encode: codes a generated stereo tone into a ZOLF stream with libzolf.
 *
 *   encode OUT.wav [SECONDS]
 *
 * SECONDS (default 5, at most 600) of 44.1 kHz stereo: 440 Hz on the left,
 * 660 Hz on the right, at half of full scale, handed to the encoder as
 * floating point. The file appears only once it is complete; the summary
 * is printed on standard output.
 *
 * Build: cc -std=c99 encode.c $(pkg-config --cflags --libs zolf) -o encode
 *
 * Copyright (c) The ZOLF authors. SPDX-License-Identifier: BSD-3-Clause
 */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zolf/zolf.h>

enum { RATE = 44100, CHANNELS = 2, FRAMES_PER_WRITE = 4096 };

/* A sine oscillator: a unit phasor turned by a fixed step each sample.
 * It needs no libm, so the program links with pkg-config's flags alone. */
typedef struct tone {
    double re, im;           /* the phasor; im is the sample */
    double step_re, step_im; /* cos and sin of the step */
} tone;

static void tone_init(tone *t, double hz)
{
    /* cos and sin of the step by their series: the step is well below
     * one radian, so eight terms of each are exact to double precision. */
    const double w = 2.0 * 3.14159265358979323846 * hz / RATE;
    double term = 1.0;
    int k;
    t->step_re = 0.0;
    t->step_im = 0.0;
    for (k = 0; k < 16; ++k) {
        if (k % 2 == 0)
            t->step_re += k % 4 == 0 ? term : -term;
        else
            t->step_im += k % 4 == 1 ? term : -term;
        term *= w / (k + 1);
    }
    t->re = 1.0;
    t->im = 0.0;
}

static double tone_next(tone *t)
{
    const double re = t->re * t->step_re - t->im * t->step_im;
    const double im = t->re * t->step_im + t->im * t->step_re;
    /* One Newton step back to unit length keeps rounding from making the
     * tone grow or fade over millions of samples. */
    const double fix = (3.0 - (re * re + im * im)) / 2.0;
    t->re = re * fix;
    t->im = im * fix;
    return t->im;
}

/* Says why the encoder failed: zolf_last_error's one line, or else the
 * status's own words. */
static void report(zolf_status status)
{
    const char *detail = zolf_last_error();
    fprintf(stderr, "encode: %s\n", detail[0] != '\0' ? detail : zolf_status_string(status));
}

int main(int argc, char **argv)
{
    zolf_audio_format format;
    zolf_encode_options options;
    zolf_encode_summary summary;
    zolf_encoder *encoder;
    zolf_status status = ZOLF_OK;
    tone left, right;
    float *samples;
    int64_t done = 0;
    long seconds = 5;

    if (argc < 2 || argc > 3) {
        fputs("usage: encode OUT.wav [SECONDS]\n", stderr);
        return 2;
    }
    if (argc == 3) {
        char *end = NULL;
        seconds = strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || seconds < 1 || seconds > 600) {
            fprintf(stderr, "encode: SECONDS is 1 to 600, not '%s'\n", argv[2]);
            return 2;
        }
    }

    /* Everything about the input is stated before its first sample, the
     * number of frames too: the compressed super-frames follow the data
     * chunk in the file and are written while coding goes on, so where
     * they start must be known from the beginning. */
    memset(&format, 0, sizeof format);
    format.rate = RATE;
    format.channels = CHANNELS;
    format.bits = 16;
    format.frames = (int64_t)seconds * RATE;

    zolf_encode_options_init(&options); /* quality 10: within one LSB */

    encoder = zolf_encoder_open(argv[1], &format, &options, &status);
    if (encoder == NULL) {
        report(status);
        return 1;
    }

    samples = malloc((size_t)FRAMES_PER_WRITE * CHANNELS * sizeof *samples);
    if (samples == NULL) {
        fputs("encode: out of memory\n", stderr);
        zolf_encoder_abort(encoder);
        return 1;
    }
    tone_init(&left, 440.0);
    tone_init(&right, 660.0);
    while (done < format.frames) {
        const int64_t left_over = format.frames - done;
        const int64_t frames = left_over < FRAMES_PER_WRITE ? left_over : FRAMES_PER_WRITE;
        int64_t i;
        for (i = 0; i < frames; ++i) {
            samples[2 * i] = (float)(0.5 * tone_next(&left));
            samples[2 * i + 1] = (float)(0.5 * tone_next(&right));
        }
        /* Coding runs on the encoder's threads; this returns as soon as
         * the frames are taken, and waits only while its window is full. */
        if (zolf_encoder_write_float(encoder, samples, frames) < 0) {
            report(zolf_encoder_status(encoder));
            zolf_encoder_abort(encoder); /* removes the temporary file */
            free(samples);
            return 1;
        }
        done += frames;
    }
    free(samples);

    /* Waits for the last super-frames, completes the header and puts the
     * file in place; frees the encoder whatever the outcome. */
    status = zolf_encoder_finish(encoder, &summary);
    if (status != ZOLF_OK) {
        report(status);
        return 1;
    }
    printf("%s: %" PRId64 " frames in %" PRId64 " super-frames, %" PRId64 " bytes, %d Hz %d-bit, "
           "%d coding threads, %" PRId64 " samples clipped\n",
           argv[1], summary.frames, summary.super_frames, summary.file_bytes, summary.base_rate, summary.stream_bits,
           summary.threads, summary.clipped_samples);
    return 0;
}
