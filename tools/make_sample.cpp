// Writes the project's own material for the bundled sample:
//   make_sample melody OUT.wav   the melody as a plain 16-bit WAVE, the input
//                                scripts/make-sample.sh codes with zolf encode
//   make_sample fitted OUT.wav   the melody as a ZOLF stream whose blocks the
//                                test generator fits itself (the fixture
//                                tests/fixtures/fitted-etude.wav)
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/sample_synth.h"

namespace {

zolftest::Bytes melodyWave()
{
    const zolfsample::SampleGeometry geometry;
    zolftest::Bytes pcm;
    for (const std::int32_t value : zolfsample::synthesizeMelody(geometry))
        zolftest::appendSample(pcm, value, 16);
    return zolftest::buildPlainWave(1, geometry.sampleRate, 16, pcm);
}

} // namespace

int main(int argc, char** argv)
{
    const bool melody = argc == 3 && std::strcmp(argv[1], "melody") == 0;
    const bool fitted = argc == 3 && std::strcmp(argv[1], "fitted") == 0;
    if (!melody && !fitted) {
        std::fprintf(stderr, "usage: make_sample melody|fitted OUT.wav\n");
        return 2;
    }
    const zolftest::Bytes bytes = melody ? melodyWave() : zolftest::buildZolfFile(zolfsample::sampleStream());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", argv[2], bytes.size());
    return 0;
}
