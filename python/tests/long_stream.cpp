// The long stream of tests/support/long_stream.h, in which the Python
// module's tests seek past 2^31 and 2^32 output frames, and what libzolf's
// C API reads of it:
//
//   zolf_long_stream write PATH
//       writes the stream to PATH
//   zolf_long_stream read PATH FACTOR FRAMES POSITION...
//       for each POSITION, its frames from there on (FRAMES of them, fewer
//       at the end) as a decoder at FACTOR reads them on from the start of
//       the super-frame that holds it: their count as an int64, then their
//       int32 samples, interleaved, in the machine's byte order, on stdout
//
// Exits 1 with the reason on stderr when a step fails, 2 for a wrong
// command line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/long_stream.h"
#include "tests/support/zolf_file_builder.h"
#include "zolf/zolf.h"

namespace {

void writeStream(const std::string& path)
{
    const zolftest::Bytes bytes = zolftest::buildZolfFile(zolftest::longStream(zolftest::past32BitsStream));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

[[noreturn]] void libraryFailed(const std::string& step)
{
    throw std::runtime_error(step + ": " + zolf_last_error());
}

class Decoder {
public:
    Decoder(const std::string& path, int factor)
    {
        zolf_decode_options options;
        zolf_decode_options_init(&options);
        options.factor = factor;
        options.threads = 1;
        decoder = zolf_decoder_open(path.c_str(), &options, nullptr);
        if (decoder == nullptr)
            libraryFailed("open");
        zolf_decoder_info(decoder, &info);
    }
    ~Decoder() { zolf_decoder_close(decoder); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Frames position ... position + frames - 1, fewer at the end.
    std::vector<std::int32_t> readFromItsSuperFrame(std::int64_t position, std::int64_t frames)
    {
        if (position < 0 || position > info.frames)
            throw std::runtime_error("position " + std::to_string(position) + " is outside the stream");
        const std::int64_t start = position - position % info.frames_per_super_frame;
        const std::int64_t wanted = std::min(frames, info.frames - position) + (position - start);
        std::vector<std::int32_t> samples(static_cast<std::size_t>(wanted * info.channels));
        if (zolf_decoder_seek(decoder, start) != 0)
            libraryFailed("seek to " + std::to_string(start));
        if (zolf_decoder_read_s32(decoder, samples.data(), wanted) != wanted)
            libraryFailed("read from " + std::to_string(start));
        const auto before = static_cast<std::ptrdiff_t>((position - start) * info.channels);
        samples.erase(samples.begin(), samples.begin() + before);
        return samples;
    }

private:
    zolf_decoder* decoder = nullptr;
    zolf_stream_info info{};
};

void writeReads(const std::string& path, int factor, std::int64_t frames, const std::vector<std::int64_t>& positions)
{
    Decoder decoder(path, factor);
    for (const std::int64_t position : positions) {
        const std::vector<std::int32_t> samples = decoder.readFromItsSuperFrame(position, frames);
        const auto count = static_cast<std::int64_t>(samples.size() / zolftest::longStreamChannels);
        std::fwrite(&count, sizeof count, 1, stdout);
        std::fwrite(samples.data(), sizeof(std::int32_t), samples.size(), stdout);
    }
    if (std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write the samples");
}

int usage()
{
    std::fputs("usage: zolf_long_stream write PATH\n"
               "       zolf_long_stream read PATH FACTOR FRAMES POSITION...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "write") {
            writeStream(args[1]);
            return 0;
        }
        if (args.size() >= 5 && args[0] == "read") {
            std::vector<std::int64_t> positions;
            for (std::size_t i = 4; i < args.size(); ++i)
                positions.push_back(std::stoll(args[i]));
            writeReads(args[1], std::stoi(args[2]), std::stoll(args[3]), positions);
            return 0;
        }
    } catch (const std::invalid_argument&) {
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolf_long_stream: %s\n", e.what());
        return 1;
    }
    return usage();
}
