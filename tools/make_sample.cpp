// Writes the bundled ZOLF sample: make_sample OUT.wav
#include <cstdio>
#include <fstream>

#include "tools/sample_synth.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUT.wav\n");
        return 2;
    }
    const zolftest::Bytes bytes = zolftest::buildZolfFile(zolfsample::sampleStream());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a failed open, a short write and a failed
    // final flush all show in the stream state and return 1; a wrong argument count returns 2.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", argv[1], bytes.size());
    return 0;
}
