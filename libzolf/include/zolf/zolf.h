/*
 * libzolf: decoding and encoding ZOLF audio.
 *
 * Copyright (c) The ZOLF authors. SPDX-License-Identifier: BSD-3-Clause
 *
 * A ZOLF stream is a RIFF/WAVE file: a playable PCM `data` chunk, followed by
 * the "ZOLF", "MAP " and "FIND" chunks from which the decoder rebuilds the
 * audio at the file's rate times 1, 2, 4, 8 ...
 *
 * Conventions of every call:
 * - Frames: one sample of every channel. Counts and positions are frames at
 *   the decoder's output rate, in 64 bits.
 * - Samples are interleaved, channel 0 first.
 * - No call aborts, throws or prints; failures come back as a zolf_status, a
 *   negative count, or NULL, and zolf_last_error() says more in one line.
 * - Threads: every handle is used by one thread at a time (any thread, not
 *   necessarily the one that opened it). Different handles are independent
 *   and may be used at once from different threads. Functions without a
 *   handle may be called from any thread at any time.
 * - Strings the library returns are owned by it: zolf_status_string() and
 *   zolf_version_string() are static; zolf_last_error() lasts until the
 *   same thread's next call into the library.
 */
#ifndef ZOLF_ZOLF_H
#define ZOLF_ZOLF_H

#include <stddef.h>
#include <stdint.h>

#include "zolf/version.h"

#if defined(_WIN32) && defined(ZOLF_SHARED)
#  ifdef ZOLF_BUILDING
#    define ZOLF_API __declspec(dllexport)
#  else
#    define ZOLF_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZOLF_API __attribute__((visibility("default")))
#else
#  define ZOLF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Status
 * ------------------------------------------------------------------------ */

/* Why a call failed. The values are stable: new ones are only ever added. */
typedef enum zolf_status {
    ZOLF_OK = 0,

    /* The caller's request. */
    ZOLF_ERROR_INVALID_ARGUMENT = 1, /* a NULL pointer, a negative count, an option out of range */
    ZOLF_ERROR_FACTOR = 2,           /* the factor or rate is not one the stream can render at */
    ZOLF_ERROR_OUTPUT_BITS = 3,      /* the stream cannot be decoded to that width */
    ZOLF_ERROR_SEEK = 4,             /* a position past the end of the stream */
    ZOLF_ERROR_NOT_BUILT = 5,        /* this build of the library lacks the part the call needs (zolf_features) */

    /* Opening a stream: why no decoder could be built. */
    ZOLF_ERROR_CANNOT_OPEN = 10,                    /* the file cannot be opened */
    ZOLF_ERROR_NOT_ZOLF = 11,                       /* not a complete ZOLF stream */
    ZOLF_ERROR_SAMPLE_WIDTH = 12,                   /* samples are not 8, 16 or 32 bits wide */
    ZOLF_ERROR_ZERO_BLOCK_ALIGN = 13,               /* the fmt chunk's block align is 0 */
    ZOLF_ERROR_ZERO_FRAMES_PER_SUPER_FRAME = 14,    /* frames per super-frame is 0 */
    ZOLF_ERROR_ZERO_SAMPLES_PER_FRAME = 15,         /* samples per frame is 0 */
    ZOLF_ERROR_ZERO_CHANNEL_COUNT = 16,             /* the channel count is 0 */
    ZOLF_ERROR_ZERO_DOMAIN_POSITION_DIVISOR = 17,   /* the domain position divisor is 0 */
    ZOLF_ERROR_ZERO_SAMPLE_RATE = 18,               /* the stream's sample rate is 0 */
    ZOLF_ERROR_TOO_LARGE = 19,                      /* its super-frames are too large to decode */
    ZOLF_ERROR_OUT_OF_MEMORY = 20,                  /* not enough memory */
    ZOLF_ERROR_INTERNAL = 21,                       /* a failure inside the library */

    /* Decoding: why a super-frame could not be decoded. */
    ZOLF_ERROR_READ = 30,                     /* its compressed bytes could not be read */
    ZOLF_ERROR_MAP_SPAN_REVERSED = 31,        /* its MAP entry lies after the next one */
    ZOLF_ERROR_ANCHOR_READ = 32,              /* its samples could not be read from the data chunk */
    ZOLF_ERROR_CODES_PAST_DATA = 33,          /* the code section runs past its bytes */
    ZOLF_ERROR_BLOCKS_PAST_SUPER_FRAME = 34,  /* a channel's blocks reach past its end */
    ZOLF_ERROR_TOO_MANY_BLOCKS = 35,          /* a channel has more blocks than samples */
    ZOLF_ERROR_OFFSETS_PAST_DATA = 36,        /* the offset section runs past its bytes */
    ZOLF_ERROR_DOMAIN_INDEXES_PAST_DATA = 37, /* the domain-index section runs past its bytes */
    ZOLF_ERROR_SCALES_PAST_DATA = 38,         /* the scale section runs past its bytes */
    ZOLF_ERROR_BLOCKS_DO_NOT_TILE = 39,       /* its blocks do not tile a frame */
    ZOLF_ERROR_DOMAIN_OUTSIDE_FRAME = 40,     /* a domain reaches outside its frame */
    ZOLF_ERROR_UNREACHABLE = 41,              /* a seek cannot reach it (no longer returned: every super-frame is reached) */

    /* Encoding. */
    ZOLF_ERROR_ENCODE_INPUT = 50,    /* the audio cannot be coded (too long for the format, or its rate
                                        too low for frames of the default size) */
    ZOLF_ERROR_ENCODE_SETTINGS = 51, /* options that cannot go together: lossless with a base_rate */
    ZOLF_ERROR_WRITE = 52,           /* the output cannot be written */
    ZOLF_ERROR_FRAME_COUNT = 53,     /* more or fewer frames than the encoder was opened for */
    ZOLF_ERROR_BASE_RATE = 54,       /* the input's rate is not 2, 4, 8... times base_rate, or above
                                        192000 Hz, or base_rate is so low that its frames are too large */
    ZOLF_ERROR_FRAME_SIZE = 55       /* frames_per_super_frame x samples_per_frame below 2 or past 32 bits,
                                        or the frames chosen are too large for the decoder or the encoder */
} zolf_status;

/* A one-line reason for a status, e.g. "its blocks do not tile a frame";
 * "unknown status" for a value this version does not know. Never NULL. */
ZOLF_API const char *zolf_status_string(zolf_status status);

/* The calling thread's most recent failure, in one line with what the status
 * alone does not say: which super-frame, why a file is not a ZOLF stream,
 * what the encoder refused. "" when this thread has had no failure. Valid
 * until this thread's next call into the library. */
ZOLF_API const char *zolf_last_error(void);

/* When the calling thread's most recent failure refused a setting the
 * caller chose, what is wrong with it: the end of zolf_last_error() after
 * the setting and its value, so that a program can name the setting its
 * own way. For "factor 3 is not a power of two; use 1, 2, 4, 8 ..." it is
 * " is not a power of two; use 1, 2, 4, 8 ...", which a command line can
 * show as "--factor 3 is not a power of two; use 1, 2, 4, 8 ...". Given
 * for a decoder's factor or rate (ZOLF_ERROR_FACTOR, from
 * zolf_decoder_open* and zolf_factor_for_rate) and an encoder's settings:
 * base_rate (ZOLF_ERROR_BASE_RATE), frames_per_super_frame x
 * samples_per_frame (ZOLF_ERROR_FRAME_SIZE), lossless with a base_rate
 * (ZOLF_ERROR_ENCODE_SETTINGS) and quality, frames_per_super_frame,
 * samples_per_frame or domain_position_divisor out of range
 * (ZOLF_ERROR_INVALID_ARGUMENT). "" after any other failure. Valid as
 * long as zolf_last_error() is. */
ZOLF_API const char *zolf_last_error_complaint(void);

/* "0.1.0": the version of the library actually loaded, which may be newer
 * than ZOLF_VERSION_STRING from the header the caller was compiled with. */
ZOLF_API const char *zolf_version_string(void);

/* What this build of the library holds, as a set of ZOLF_FEATURE_* bits.
 * Every build decodes; the encoder is built where its resampler (libsoxr)
 * is, and without it every zolf_encoder_* and zolf_encode_* call fails
 * with ZOLF_ERROR_NOT_BUILT. Without threads (a browser build, say) any
 * thread count is taken as 1. */
#define ZOLF_FEATURE_DECODER 0x1u
#define ZOLF_FEATURE_ENCODER 0x2u
#define ZOLF_FEATURE_THREADS 0x4u
ZOLF_API unsigned zolf_features(void);

/* One line naming the build: the version, the parts it holds and its
 * target, e.g. "libzolf 0.1.0 (decoder, encoder, threads; x86_64 Linux)".
 * Static. */
ZOLF_API const char *zolf_build_string(void);

/* ------------------------------------------------------------------------
 * Rates
 * ------------------------------------------------------------------------ */

/* Unless a caller asks for another, a stream is rendered at the highest of
 * its rates x 1, 2, 4 ... that stays at or below this one (at its own rate
 * when that is higher). */
#define ZOLF_DEFAULT_MAX_RATE 192000

/* The factor that renders a stream of `base_rate` Hz at `rate` Hz: rate /
 * base_rate when that is 1, 2, 4 ...; for `rate` 0 the default factor,
 * the highest whose rate stays at or below ZOLF_DEFAULT_MAX_RATE (1 when
 * base_rate is above it). 0 when there is none, with zolf_last_error
 * saying why: a base rate that is not positive, a rate that is not a
 * power-of-two multiple of it, an output rate past 2^31 - 1 Hz (what a
 * WAVE header holds). */
ZOLF_API int zolf_factor_for_rate(int base_rate, int64_t rate);

/* ------------------------------------------------------------------------
 * Reading a stream through the caller's callbacks
 * ------------------------------------------------------------------------ */

/* A stream read through the caller's own functions, e.g. over memory, a
 * network buffer or a player's file layer. The decoder reads by position:
 * it seeks, then reads. `user` is passed through untouched.
 *
 * The callbacks are never called two at a time for one decoder, but with
 * `threads` other than 1 they may be called from the decoder's own worker
 * threads, not only from the thread inside zolf_decoder_*; open with
 * threads = 1 to keep every call on the calling thread. */
typedef struct zolf_io {
    /* Reads up to `bytes` bytes at the current position into `buffer`;
     * returns how many (fewer only at the end), 0 at the end, < 0 on error. */
    int64_t (*read)(void *user, void *buffer, int64_t bytes);
    /* Moves to `offset` bytes from the start; 0 on success. */
    int (*seek)(void *user, int64_t offset);
    /* The stream's size in bytes, < 0 when unknown. A ZOLF stream can only
     * be told from a plain WAVE file when the size is known. */
    int64_t (*size)(void *user);
} zolf_io;

/* ------------------------------------------------------------------------
 * Probing
 * ------------------------------------------------------------------------ */

/* 1 when `bytes` hold a complete ZOLF stream (the RIFF/WAVE walk finds its
 * ZOLF, MAP and FIND chunks in their places), 0 otherwise, also for NULL.
 * The "ZOLF" chunk follows the whole data chunk, so a prefix of a file is
 * not enough: pass the whole file, or use zolf_probe_io. */
ZOLF_API int zolf_probe(const void *bytes, size_t size);

/* The same for a stream read through callbacks, called on this thread only;
 * the callbacks' position afterwards carries no meaning. */
ZOLF_API int zolf_probe_io(const zolf_io *io, void *user);

/* ------------------------------------------------------------------------
 * What a file holds
 * ------------------------------------------------------------------------ */

/* A file read for what it is, without building a decoder: any file that
 * can be read opens, a ZOLF stream or not, so that a tool can say what a
 * plain WAVE file, a cut one or a stream that cannot be decoded holds. */
typedef struct zolf_file zolf_file;

/* The mixer that turns the first two channels back into left and right. */
typedef enum zolf_mixer {
    ZOLF_MIXER_NONE = 0,     /* the channels are stored as they play */
    ZOLF_MIXER_L_PLUS_R = 1, /* stored as mid and side, L+R */
    ZOLF_MIXER_L_MINUS_R = 2 /* stored as mid and side, L-R */
} zolf_mixer;

/* The chunk walk's findings. Base-rate frames are frames at the data
 * chunk's rate. Fields that a file lacks are 0. */
typedef struct zolf_file_facts {
    int is_riff_wave; /* it begins with RIFF ... WAVE */
    int is_zolf;      /* a complete ZOLF stream: every field below is filled in */
    /* The fmt chunk's fields. */
    int format_tag;
    int channels;     /* the data chunk's: a ZOLF stream keeps channel 0 there */
    int sample_rate;
    int byte_rate;
    int block_align;
    int bits_per_sample;
    /* 1 when the walk found a data chunk (which may announce no bytes), and
     * then the bytes it announces and how many of them the file holds:
     * fewer when the file is cut short. */
    int has_data_chunk;
    int64_t data_bytes;
    int64_t data_bytes_held;

    /* ZOLF streams only. */
    uint32_t words[8]; /* the eight ZOLF words in file order (zolf_word_name) */
    int mixer;         /* a zolf_mixer: the mixer a decoder builds */
    /* 1 when the words ask for a mixer that a stream of fewer than two
     * channels does not use. */
    int mixing_ignored;
    int64_t super_frames;                /* whole super-frames */
    int64_t base_frames_per_super_frame;
    /* Frames played: the length the encoder recorded, or else every whole
     * super-frame; then the padding decoded after the recorded length, and
     * the data-chunk frames after the last whole super-frame. */
    int64_t base_frames;
    int64_t padding_base_frames;
    int64_t undecoded_base_frames;
    /* The length the encoder recorded, at its own rate (the input's); 0
     * and 0 when there is none. recorded_length_ignored is 1 when the
     * stream holds a length that does not fit it. */
    int64_t recorded_frames;
    int recorded_rate;
    int recorded_length_ignored;
    double duration_seconds;
    /* The factors, up to ZOLF_DEFAULT_MAX_RATE (or 1), at which a decoder
     * with the default output width can be built: bit k for factor 2^k.
     * When there is none, decoder_status says why not at factor 1
     * (ZOLF_ERROR_NOT_ZOLF for a file that is not a ZOLF stream); ZOLF_OK
     * when there is one. */
    uint32_t factors;
    zolf_status decoder_status;
    int64_t reserved[8];
} zolf_file_facts;

/* Opens `path` (UTF-8 on Windows) for zolf_file_get_facts, reading all it
 * tells at once. NULL, with ZOLF_ERROR_CANNOT_OPEN, when it cannot be opened
 * or read, zolf_last_error naming why ("no such file", "is a directory, not
 * a file", ...). */
ZOLF_API zolf_file *zolf_file_open(const char *path, zolf_status *status);

/* The same for a stream read through callbacks, called on this thread only
 * and not after this call returns. */
ZOLF_API zolf_file *zolf_file_open_io(const zolf_io *io, void *user, zolf_status *status);

/* Fills *facts; 0 on success, -1 for a NULL argument. */
ZOLF_API int zolf_file_get_facts(const zolf_file *file, zolf_file_facts *facts);

/* Why the file is not a complete ZOLF stream, in a few words, e.g. "its
 * data chunk runs to the end of the file: there is no ZOLF extension"; ""
 * for one that is, and for NULL. Lives as long as the file. */
ZOLF_API const char *zolf_file_not_zolf_reason(const zolf_file *file);

/* The tags of a ZOLF stream, as zolf_decoder_tag_count and zolf_decoder_tag
 * give them; 0 for any other file, -1 for NULL. */
ZOLF_API int zolf_file_tag_count(const zolf_file *file);
ZOLF_API const char *zolf_file_tag(const zolf_file *file, int index, const char **name);

/* The facts as one JSON object, the form `zolf info --json` prints and the
 * web player reads: "file" (`name`, as the caller shows the file; may be
 * NULL for none), "isZolf", and for a ZOLF stream "fmt", "zolf" (the eight
 * words by name), "mixer", "superFrames", "samplesPerSuperFrame",
 * "samplesPerChannel", "undecodedSamples", "paddingSamples" (base-rate
 * frames), "durationSeconds", "outputRates", "upsampleFactors",
 * "recordedLength" ({"frames", "rate"} or null), "tags" (by name), and
 * "recordedLengthIgnored" and "decoderFault" where they apply; for any
 * other file "notZolfReason", "cutShort" ({"announcedBytes", "heldBytes"})
 * for a cut file, and "wave" ({"container", "channels", "sampleRate",
 * "bitsPerSample", "samplesPerChannel", "durationSeconds"}) for a PCM
 * WAVE file whose fmt chunk comes before its data chunk. `indent`: spaces
 * per level, or -1 for one line. UTF-8 text owned by `file`, valid until
 * the next zolf_file_json call on it or zolf_file_close; NULL for a NULL
 * file or when memory runs out. */
ZOLF_API const char *zolf_file_json(zolf_file *file, const char *name, int indent);

/* Frees the file's facts; NULL is allowed. */
ZOLF_API void zolf_file_close(zolf_file *file);

/* The name of ZOLF word `index`, 0 ... 7: "word0", "framesPerSuperFrame",
 * "samplesPerFrame", "word3", "domainPositionDivisor", "channelCount",
 * "mixingMode", "word7"; NULL for another index. Static. */
ZOLF_API const char *zolf_word_name(int index);

/* The name of a zolf_mixer: "NoneMixingChannels", "LplusRMixingChannels",
 * "LminusRMixingChannels"; NULL for another value. Static. */
ZOLF_API const char *zolf_mixer_name(int mixer);

/* ------------------------------------------------------------------------
 * Decoding
 * ------------------------------------------------------------------------ */

typedef struct zolf_decoder zolf_decoder;

/* How a stream is decoded. Fill with zolf_decode_options_init, then set
 * what differs: later versions may give `reserved` a meaning, and its zeros
 * will keep today's behaviour. */
typedef struct zolf_decode_options {
    /* 0: the factor of `rate`; else 1, 2, 4, ... */
    int factor;
    /* 0: 32 for 16-bit streams, the stream's own width for 8- and 32-bit
     * ones (as `zolf decode` writes them); 16 or 32 for 16-bit streams; for
     * the others only their own width. Decides what zolf_decoder_read_pcm
     * delivers; zolf_decoder_read_s32 and _float give the same samples
     * widened. */
    int output_bits;
    /* Decoding threads: 0 one per core, 1 the calling thread alone. The
     * samples are the same whatever the count. */
    int threads;
    /* With factor 0: the output rate in Hz, a power-of-two multiple of the
     * stream's rate; 0 for the highest such rate up to
     * ZOLF_DEFAULT_MAX_RATE (the stream's own when that is higher). A
     * factor and a rate together are refused. */
    int rate;
    int reserved[7];
} zolf_decode_options;

/* What a decoder delivers. Rates in Hz; `frames` and the positions of read
 * and seek at output_rate; the *_base_frames at base_rate. */
typedef struct zolf_stream_info {
    int base_rate;   /* the data chunk's rate */
    int output_rate; /* base_rate x factor */
    int factor;
    int channels;
    int stream_bits; /* the stored width: 8, 16 or 32 */
    int output_bits; /* what zolf_decoder_read_pcm delivers: 8, 16 or 32 */
    int mixer;       /* a zolf_mixer */
    /* The highest factor up to 192000 Hz (or 1) at which a decoder of this
     * stream can be built. */
    int max_factor;
    /* Frames the decoder delivers: the length the encoder recorded, at the
     * output rate and rounded up, or else every whole super-frame. */
    int64_t frames;
    int64_t super_frames;           /* whole super-frames; the decoder delivers no more */
    int64_t frames_per_super_frame; /* at the output rate: the unit a bad super-frame costs */
    /* At the base rate: padding decoded after the recorded length, and
     * data-chunk frames after the last whole super-frame, which no decoder
     * delivers. */
    int64_t padding_base_frames;
    int64_t undecoded_base_frames;
    /* The length the encoder recorded, at its own rate (the input's, which
     * for a master is above base_rate); 0 and 0 when there is none. */
    int64_t recorded_frames;
    int recorded_rate;
    int reserved_int;
    /* The duration the stream plays for, in seconds. */
    double duration_seconds;
    int64_t reserved[8];
} zolf_stream_info;

ZOLF_API void zolf_decode_options_init(zolf_decode_options *options);

/* Opens the ZOLF stream in the file `path` (UTF-8 on Windows, bytes as given
 * elsewhere). `options` may be NULL for the defaults; `status` may be NULL.
 * Returns NULL and sets *status when the file is not a ZOLF stream, cannot
 * be decoded at the asked factor and width, or the options are out of
 * range. Only the super-frame geometry is allocated at open, never more
 * than the library's limit (1 GiB per decoding thread). */
ZOLF_API zolf_decoder *zolf_decoder_open(const char *path, const zolf_decode_options *options,
                                         zolf_status *status);

/* The same for a stream read through `io`, which must stay valid, with
 * `user`, until zolf_decoder_close. The stream is read from offset 0. */
ZOLF_API zolf_decoder *zolf_decoder_open_io(const zolf_io *io, void *user, const zolf_decode_options *options,
                                            zolf_status *status);

/* Fills *info; 0 on success, -1 for a NULL argument. */
ZOLF_API int zolf_decoder_info(const zolf_decoder *decoder, zolf_stream_info *info);

/* Reads up to `frames` frames into `interleaved` (room for frames x
 * channels samples). Returns the frames read: fewer than asked only at the
 * end of the stream or just before a super-frame that cannot be decoded; 0
 * at the end; < 0 when the next super-frame cannot be decoded, with the
 * reason in zolf_decoder_status. After a failure the position stays at the
 * start of the bad super-frame: a seek past it goes on.
 *
 * _s32: left-justified 32-bit samples, exactly those `zolf decode --bits 32`
 * writes (an 8-bit stream's unsigned sample v as (v - 128) x 2^24, a 16-bit
 * stream decoded to 16 bits as v x 2^16).
 * _float: the same divided by 2^31, so that full scale is +-1.0.
 * _pcm: output_bits-wide little-endian samples, as a WAVE file holds them:
 * unsigned 8-bit, signed 16- or 32-bit; room for frames x channels x
 * output_bits / 8 bytes. */
ZOLF_API int64_t zolf_decoder_read_s32(zolf_decoder *decoder, int32_t *interleaved, int64_t frames);
ZOLF_API int64_t zolf_decoder_read_float(zolf_decoder *decoder, float *interleaved, int64_t frames);
ZOLF_API int64_t zolf_decoder_read_pcm(zolf_decoder *decoder, void *interleaved, int64_t frames);

/* Moves to output frame `frame`, 0 ... frames: the next read starts exactly
 * there (the super-frame holding it is decoded again). 0 on success, -1 for
 * a position past the end, with zolf_decoder_status telling why. */
ZOLF_API int zolf_decoder_seek(zolf_decoder *decoder, int64_t frame);

/* The output frame the next read starts at; -1 for NULL. */
ZOLF_API int64_t zolf_decoder_tell(const zolf_decoder *decoder);

/* Why the last read or seek failed; ZOLF_OK after one that succeeded. */
ZOLF_API zolf_status zolf_decoder_status(const zolf_decoder *decoder);

/* The index of the super-frame the last read stopped at, -1 when it did not
 * stop at a bad one. */
ZOLF_API int64_t zolf_decoder_bad_super_frame(const zolf_decoder *decoder);

/* The stream's tags (title, artist, album, ...), in the order the file holds
 * them; 0 for a stream without any, -1 for NULL. */
ZOLF_API int zolf_decoder_tag_count(const zolf_decoder *decoder);

/* Tag `index`, 0 ... zolf_decoder_tag_count() - 1: its UTF-8 value, and its
 * name in *name unless name is NULL: "title", "artist", "album", "date",
 * "genre", "tracknumber", "comment", "copyright", "software", or the four
 * letters of a RIFF INFO id without one of those names. NULL for an index
 * out of range. The strings live as long as the decoder. */
ZOLF_API const char *zolf_decoder_tag(const zolf_decoder *decoder, int index, const char **name);

/* Frees the decoder and everything it holds; NULL is allowed. */
ZOLF_API void zolf_decoder_close(zolf_decoder *decoder);

/* ------------------------------------------------------------------------
 * Encoding
 * ------------------------------------------------------------------------ */

typedef struct zolf_encoder zolf_encoder;

/* Where an encoder writes through the caller's functions. The encoder
 * writes by position: the parts of the file are filled in as super-frames
 * are coded, and the header's sizes at the end, so the destination must be
 * seekable (a file, memory), not a pipe. The callbacks are called from one
 * thread of the encoder's own, never two at a time, and never after
 * zolf_encoder_finish or zolf_encoder_abort returns. */
typedef struct zolf_output_io {
    /* Writes all `bytes` bytes at the current position; 0 on success. */
    int (*write)(void *user, const void *buffer, int64_t bytes);
    /* Moves to `offset` bytes from the start, which may lie past what was
     * written so far (the gap is filled in later); 0 on success. */
    int (*seek)(void *user, int64_t offset);
} zolf_output_io;

/* The highest value of each encoder option that has a range; the lowest
 * is 0 for quality and 1 for the others (whose 0 asks for the default). */
#define ZOLF_MAX_QUALITY 10
#define ZOLF_MAX_FRAMES_PER_SUPER_FRAME 1048576 /* 2^20 */
#define ZOLF_MAX_SAMPLES_PER_FRAME 1048576      /* 2^20 */
#define ZOLF_MAX_DOMAIN_POSITION_DIVISOR 2047

/* How audio is encoded. Fill with zolf_encode_options_init. */
typedef struct zolf_encode_options {
    /* 0 ... 10: how far a base-rate sample may move, 10 (the default) keeping
     * every sample within one LSB. */
    int quality;
    /* 1: left and right bit-identical at the base rate. */
    int lossless;
    /* 0: the data chunk at the input's rate, the render fitted above it.
     * Else a master: the input's rate is base_rate x 2^k, the data chunk is
     * the master resampled to base_rate, and the render is fitted to the
     * master. */
    int base_rate;
    /* Coding threads: 0 one per core. The output is the same whatever the
     * count. */
    int threads;
    /* The stream's geometry, each 0 for its default, as `zolf encode`'s
     * --frames, --samples and --divisor choose it:
     * - frames_per_super_frame, 1 ... 2^20 (default 16): the most frames to
     *   a super-frame, fewer where that pads the input by less;
     * - samples_per_frame, 1 ... 2^20 (default 512): samples to a frame at
     *   the base rate; an input shorter than a frame gets a frame of its
     *   own length (at least 2 samples);
     * - domain_position_divisor, 1 ... 2047 (default 2 where the items are
     *   fitted above the base rate, else 1).
     * A number outside its range is ZOLF_ERROR_INVALID_ARGUMENT; frames x
     * samples below 2, past 32 bits, or too large for the decoder at some
     * rate up to 192000 Hz or for the encoder at the fitting rate is
     * ZOLF_ERROR_FRAME_SIZE. */
    int frames_per_super_frame;
    int samples_per_frame;
    int domain_position_divisor;
    int reserved[5];
} zolf_encode_options;

/* The input's shape, stated before its first sample. */
typedef struct zolf_audio_format {
    int rate;     /* Hz */
    int channels; /* 1 or 2 */
    /* The input's precision: 8, 16, 24 or 32. The stream stores 8-bit mono
     * as 8 bits, up to 16 bits as 16, and more as 32. */
    int bits;
    int reserved_int;
    /* The number of frames that will be written, exactly. The data chunk
     * comes first in the file and the compressed super-frames are written
     * after it while coding goes on, so where they start, and how many
     * super-frames the file holds, must be known from the first sample. */
    int64_t frames;
    int64_t reserved[4];
} zolf_audio_format;

/* What an encoder wrote. */
typedef struct zolf_encode_summary {
    int64_t frames;       /* input frames coded */
    int64_t clipped_samples; /* float samples beyond +-1.0, stored at full scale */
    int64_t super_frames;
    int64_t file_bytes;
    int base_rate;  /* the data chunk's rate */
    int stream_bits;
    int threads;    /* coding threads used */
    /* A zolf_mixer, the one a decoder builds: ZOLF_MIXER_L_PLUS_R for
     * stereo stored as mid and side, else ZOLF_MIXER_NONE (mono, and
     * lossless stereo stored as left and right). */
    int mixer;
    /* Bytes of the data chunk's samples (channel 0 at base_rate, with the
     * last super-frame's padding), and of the FIND chunk's: the compressed
     * super-frames. */
    int64_t data_bytes;
    int64_t find_bytes;
    /* The items were fitted at base_rate x fit_factor: the highest rate up
     * to 192000 Hz for a render, the master's own rate for a master, the
     * base rate alone (1) for an input above 96 kHz. */
    int64_t fit_factor;
    int64_t reserved[3];
} zolf_encode_summary;

ZOLF_API void zolf_encode_options_init(zolf_encode_options *options);

/* Whether audio of `format` can be coded with `options` (NULL for the
 * defaults), without opening or allocating anything large: every check
 * zolf_encoder_open makes before it creates its output. ZOLF_OK, or the
 * status open would fail with, zolf_last_error saying why in the same
 * words. Open may still fail for its output or for memory. */
ZOLF_API zolf_status zolf_encode_check(const zolf_audio_format *format, const zolf_encode_options *options);

/* Opens an encoder that writes the stream to `path`. The file appears only
 * when zolf_encoder_finish succeeds: until then the output goes to a
 * temporary file beside it, which an abort or a failure removes; an existing
 * file of that name is replaced only then. `options` and `status` may be
 * NULL. Returns NULL and sets *status when the format and options cannot be
 * coded (zolf_last_error says why) or the output cannot be created. */
ZOLF_API zolf_encoder *zolf_encoder_open(const char *path, const zolf_audio_format *format,
                                         const zolf_encode_options *options, zolf_status *status);

/* The same, writing through `io` with `user`, which must stay valid until
 * zolf_encoder_finish or zolf_encoder_abort. What was written before an
 * abort or a failure is the caller's to discard. */
ZOLF_API zolf_encoder *zolf_encoder_open_io(const zolf_output_io *io, void *user, const zolf_audio_format *format,
                                            const zolf_encode_options *options, zolf_status *status);

/* Gives the stream a tag, or a new value for a tag it has: `name` is
 * "title", "artist", "album", "date", "genre", "tracknumber", "comment",
 * "copyright" or "software" (in any case), or the four capital letters of a
 * RIFF INFO id; `value` is UTF-8 text. The tags are stored at the end of
 * the stream, all of them in at most 64 KiB. Only before the first frame is
 * written. Returns 0, or -1 with ZOLF_ERROR_INVALID_ARGUMENT for a NULL
 * argument, an unknown name, tags past 64 KiB or a call after the first
 * frame (zolf_last_error says which). */
ZOLF_API int zolf_encoder_set_tag(zolf_encoder *encoder, const char *name, const char *value);

/* Called as the encoder writes each super-frame, with the fraction of the
 * super-frames written so far: k / n after the k-th of n, rising to 1 after
 * the last (zolf_encoder_finish then writes the rest of the file). On one
 * thread of the encoder's own, never two at a time, and never after
 * zolf_encoder_finish or zolf_encoder_abort returns. It must return
 * quickly and make no zolf_encoder_* call. */
typedef void (*zolf_progress_callback)(void *user, double fraction);

/* Sets the encoder's progress callback (NULL for none), before the first
 * frame is written. Returns 0, or -1 with ZOLF_ERROR_INVALID_ARGUMENT for a
 * NULL encoder or a call after the first frame. */
ZOLF_API int zolf_encoder_set_progress(zolf_encoder *encoder, zolf_progress_callback callback, void *user);

/* Hands `frames` interleaved frames to the encoder, which codes them on its
 * threads while the caller goes on; blocks while the encoder's window (a few
 * super-frames) is full. Returns `frames`, or < 0 with the reason in
 * zolf_encoder_status: coding or writing failed, or the frames would pass
 * the count the encoder was opened for (then none of them is taken).
 * _s32: left-justified 32-bit samples, of which the top `bits` are coded
 * (the bits below are dropped, as a shift right drops them); _float: full
 * scale +-1.0, rounded to the format's bits, louder samples clipped and
 * counted. A rate, channel count, bit depth or frame count out of range is
 * refused at open with ZOLF_ERROR_INVALID_ARGUMENT. */
ZOLF_API int64_t zolf_encoder_write_s32(zolf_encoder *encoder, const int32_t *interleaved, int64_t frames);
ZOLF_API int64_t zolf_encoder_write_float(zolf_encoder *encoder, const float *interleaved, int64_t frames);
/* The same as _float for double samples, rounded from their own value: a
 * sample of a 64-bit floating-point file, or any decode with more
 * precision than a float holds, is coded as it is. */
ZOLF_API int64_t zolf_encoder_write_double(zolf_encoder *encoder, const double *interleaved, int64_t frames);

/* Why the encoder failed; ZOLF_OK while it has not. */
ZOLF_API zolf_status zolf_encoder_status(const zolf_encoder *encoder);

/* Completes the stream and frees the encoder, whatever the outcome: waits
 * for the coding to end, writes the rest and, for a path, puts the file in
 * place. Fails with ZOLF_ERROR_FRAME_COUNT when fewer frames were written
 * than stated, leaving nothing behind. `summary` may be NULL. */
ZOLF_API zolf_status zolf_encoder_finish(zolf_encoder *encoder, zolf_encode_summary *summary);

/* Stops coding, removes the temporary file and frees the encoder; NULL is
 * allowed. */
ZOLF_API void zolf_encoder_abort(zolf_encoder *encoder);

#ifdef __cplusplus
}
#endif

#endif /* ZOLF_ZOLF_H */
