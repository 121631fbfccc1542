/*
 * decode_both: decodes one ZOLF stream twice with the installed libzolf,
 * once opened by name and once through stdio callbacks, and writes each
 * as the raw PCM of zolf_decoder_read_pcm, little-endian as in a WAVE
 * data chunk, so that both can be compared byte for byte with the data
 * chunk `zolf decode` writes.
 *
 *   decode_both FACTOR IN BY_NAME.raw BY_IO.raw
 *
 * FACTOR 0 is the default, the highest rate up to 192 kHz. Prints
 * "CHANNELS RATE BITS FRAMES" of the decoder opened by name.
 */
#define _POSIX_C_SOURCE 200809L

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include <zolf/zolf.h>

enum { FRAMES_PER_READ = 3000 };

static int64_t io_read(void *user, void *buffer, int64_t bytes)
{
    FILE *file = user;
    const size_t got = fread(buffer, 1, (size_t)bytes, file);
    return ferror(file) ? -1 : (int64_t)got;
}

static int io_seek(void *user, int64_t offset)
{
    return fseeko((FILE *)user, (off_t)offset, SEEK_SET);
}

static int64_t io_size(void *user)
{
    FILE *file = user;
    const off_t here = ftello(file);
    off_t end;
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0)
        return -1;
    return (int64_t)end;
}

static void fail(const char *what, zolf_status status)
{
    const char *detail = zolf_last_error();
    fprintf(stderr, "decode_both: %s: %s\n", what, detail[0] != '\0' ? detail : zolf_status_string(status));
}

/* Reads the whole stream in odd-sized pieces and writes it to `path`. */
static int write_all(zolf_decoder *decoder, const char *path)
{
    zolf_stream_info info;
    unsigned char *buffer;
    size_t frame_bytes;
    int64_t got, total = 0;
    FILE *out;
    int result = 0;

    zolf_decoder_info(decoder, &info);
    frame_bytes = (size_t)info.channels * (size_t)(info.output_bits / 8);
    buffer = malloc(frame_bytes * FRAMES_PER_READ);
    out = fopen(path, "wb");
    if (buffer == NULL || out == NULL) {
        perror(path);
        free(buffer);
        if (out != NULL)
            fclose(out);
        return -1;
    }
    while ((got = zolf_decoder_read_pcm(decoder, buffer, FRAMES_PER_READ)) > 0) {
        if (fwrite(buffer, frame_bytes, (size_t)got, out) != (size_t)got) {
            perror(path);
            result = -1;
            break;
        }
        total += got;
    }
    if (got < 0) {
        fail(path, zolf_decoder_status(decoder));
        result = -1;
    }
    if (fclose(out) != 0)
        result = -1;
    if (result == 0 && total != info.frames) {
        fprintf(stderr, "decode_both: %s: %" PRId64 " frames read, the decoder said %" PRId64 "\n", path, total,
                info.frames);
        result = -1;
    }
    free(buffer);
    return result;
}

int main(int argc, char **argv)
{
    static const zolf_io io = {io_read, io_seek, io_size};
    zolf_decode_options options;
    zolf_decoder *by_name, *by_io;
    zolf_stream_info info;
    zolf_status status = ZOLF_OK;
    FILE *in;
    int result;

    if (argc != 5) {
        fputs("usage: decode_both FACTOR IN BY_NAME.raw BY_IO.raw\n", stderr);
        return 2;
    }
    zolf_decode_options_init(&options);
    options.factor = atoi(argv[1]);

    by_name = zolf_decoder_open(argv[2], &options, &status);
    if (by_name == NULL) {
        fail(argv[2], status);
        return 1;
    }
    zolf_decoder_info(by_name, &info);
    printf("%d %d %d %" PRId64 "\n", info.channels, info.output_rate, info.output_bits, info.frames);
    result = write_all(by_name, argv[3]);
    zolf_decoder_close(by_name);

    in = fopen(argv[2], "rb");
    if (in == NULL) {
        perror(argv[2]);
        return 1;
    }
    by_io = zolf_decoder_open_io(&io, in, &options, &status);
    if (by_io == NULL) {
        fail(argv[2], status);
        fclose(in);
        return 1;
    }
    if (write_all(by_io, argv[4]) != 0)
        result = -1;
    zolf_decoder_close(by_io);
    fclose(in);
    return result == 0 ? 0 : 1;
}
