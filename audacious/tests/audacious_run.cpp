/*
 * Runs the tests' player as a child process and works out separately, through libzolf, what it
 * should have played. runHost gives each run its own directory and collects exit status, output
 * and log; playedFile and readWave then recover the samples that were written, to be compared with
 * those of libzolfOutput. That function repeats the plugin's way of reading and of skipping
 * undecodable super-frames, so a change to either in the plugin must be made here too.
 */
#include "audacious/tests/audacious_run.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace zolfaudtest {

namespace fs = std::filesystem;

namespace {

// Makes one shell word of any text: inside single quotes only the quote itself is special, so it
// closes, escapes and reopens them. For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes what std::system returns; a death by signal becomes 128 plus its number, as shells
// report it, so signal 11 gives 139.
int exitStatus(int waitStatus)
{
    if (waitStatus == -1)
        return -1;
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Little-endian, as RIFF stores its numbers: the bytes 44 AC 00 00 (hexadecimal) give 44100. The
// caller must make sure that four bytes are there.
uint32_t u32(const zolftest::Bytes& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

uint32_t u16(const zolftest::Bytes& bytes, size_t at) { return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8; }

struct DecoderClose {
    void operator()(zolf_decoder* decoder) const { zolf_decoder_close(decoder); }
};

// Pairs each Read with the same libzolf call as the plugin's readFrames. The count is in frames,
// so the buffer must hold that many times the channels times the sample size.
int64_t readInto(zolf_decoder* decoder, Read read, void* buffer, int64_t frames)
{
    switch (read) {
    case Read::Float:
        return zolf_decoder_read_float(decoder, static_cast<float*>(buffer), frames);
    case Read::S32:
        return zolf_decoder_read_s32(decoder, static_cast<int32_t*>(buffer), frames);
    case Read::Pcm:
        break;
    }
    return zolf_decoder_read_pcm(decoder, buffer, frames);
}

} // namespace

HostRun runHost(const std::vector<std::string>& arguments, const std::vector<std::string>& settings)
{
    // Numbers the directories, so that no run in this process sees the configuration or the output
    // of an earlier one.
    static int runs = 0;
    HostRun run;
    const fs::path dir = zolftest::tempPath("host-run-" + std::to_string(++runs));
    fs::create_directories(dir);
    run.outputDir = dir / "out";

    std::string prepare = "bash " + quoted(ZOLF_AUDACIOUS_PREPARE) + " " + quoted((dir / "config").string()) + " " +
                          quoted(run.outputDir.string());
    for (const std::string& setting : settings)
        prepare += " " + quoted(setting);
    if (exitStatus(std::system(prepare.c_str())) != 0)
        throw std::runtime_error("prepare-config.sh failed: " + prepare);

    // The three XDG variables keep the player away from the user's own configuration, cache and
    // data. The timeout command sends a TERM signal after 60 seconds and a KILL 5 seconds later if
    // the player is still there.
    std::string command = "XDG_CONFIG_HOME=" + quoted((dir / "config").string()) +
                          " XDG_CACHE_HOME=" + quoted((dir / "cache").string()) +
                          " XDG_DATA_HOME=" + quoted((dir / "data").string()) + " timeout -k 5 60 " +
                          quoted(ZOLF_AUDACIOUS_HOST);
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    command += " >" + quoted((dir / "stdout").string()) + " 2>" + quoted((dir / "stderr").string()) + " </dev/null";
    run.status = exitStatus(std::system(command.c_str()));
    run.out = readText(dir / "stdout");
    run.log = readText(dir / "stderr");
    return run;
}

std::string field(const std::string& tagsOutput, const std::string& name)
{
    std::istringstream lines(tagsOutput);
    std::string line;
    // The name must start the line and be followed at once by "=", so asking for "title" does not
    // match a longer name that contains it. The first match wins.
    while (std::getline(lines, line))
        if (line.rfind(name + "=", 0) == 0)
            return line.substr(name.size() + 1);
    return "";
}

Wave readWave(const fs::path& file)
{
    const std::string text = readText(file);
    const zolftest::Bytes bytes(text.begin(), text.end());
    Wave wave;
    if (bytes.size() < 12 || text.compare(0, 4, "RIFF") != 0 || text.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(file.string() + " is not a WAVE file");
    // The condition leaves room for a whole chunk header, which also keeps body within the file
    // and the subtraction below from wrapping.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = text.substr(at, 4);
        const size_t size = u32(bytes, at + 4);
        const size_t body = at + 8;
        // A chunk may claim more bytes than the file has; only those present are taken.
        const size_t held = std::min(size, bytes.size() - body);
        if (id == "fmt " && held >= 16) {
            wave.formatTag = static_cast<int>(u16(bytes, body));
            wave.channels = static_cast<int>(u16(bytes, body + 2));
            wave.rate = static_cast<int>(u32(bytes, body + 4));
            wave.bits = static_cast<int>(u16(bytes, body + 14));
        } else if (id == "data") {
            wave.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                             bytes.begin() + static_cast<std::ptrdiff_t>(body + held));
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a body at 20
        // with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return wave;
}

fs::path playedFile(const HostRun& run)
{
    std::vector<fs::path> files;
    if (fs::is_directory(run.outputDir))
        for (const auto& entry : fs::directory_iterator(run.outputDir))
            files.push_back(entry.path());
    // Several files give an empty path as well, since none of them could be picked as the one
    // played.
    return files.size() == 1 ? files.front() : fs::path();
}

zolf_decode_options decodeOptions(int factor, int rate, int outputBits)
{
    zolf_decode_options options;
    zolf_decode_options_init(&options);
    options.factor = factor;
    options.rate = rate;
    options.output_bits = outputBits;
    return options;
}

zolf_stream_info libzolfInfo(const fs::path& file, const zolf_decode_options& options)
{
    zolf_stream_info info{};
    // When opening fails, info stays zeroed, and callers can tell by its frames being 0.
    std::unique_ptr<zolf_decoder, DecoderClose> decoder(zolf_decoder_open(file.string().c_str(), &options, nullptr));
    if (decoder)
        zolf_decoder_info(decoder.get(), &info);
    return info;
}

zolftest::Bytes libzolfOutput(const fs::path& file, const zolf_decode_options& options, Read read, int64_t from)
{
    zolftest::Bytes out;
    std::unique_ptr<zolf_decoder, DecoderClose> decoder(zolf_decoder_open(file.string().c_str(), &options, nullptr));
    if (!decoder)
        return out;
    zolf_stream_info info{};
    zolf_decoder_info(decoder.get(), &info);
    // Pcm samples have the width the decoder reports, 16 bits making 2 bytes; Float and S32 take 4
    // whatever the stream's width.
    const int sampleBytes = read == Read::Pcm ? info.output_bits / 8 : 4;
    const size_t frameBytes = static_cast<size_t>(info.channels) * static_cast<size_t>(sampleBytes);
    const uint8_t silence = read == Read::Pcm && info.output_bits == 8 ? 0x80 : 0;
    if (zolf_decoder_seek(decoder.get(), std::min(from, info.frames)) != 0)
        return out;
    constexpr int64_t chunk = 4096;
    zolftest::Bytes buffer(chunk * frameBytes);
    for (;;) {
        const int64_t got = readInto(decoder.get(), read, buffer.data(), chunk);
        // Zero is the end of the stream; a negative count is an error, handled below.
        if (got == 0)
            break;
        if (got > 0) {
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * frameBytes));
            continue;
        }
        // Works out the first frame after the bad super-frame, capped at the stream's end. With
        // 1000 frames each, bad super-frame 2 and a position of 2000, next is 3000 and 1000 frames
        // of silence are added.
        const int64_t bad = zolf_decoder_bad_super_frame(decoder.get());
        const int64_t at = zolf_decoder_tell(decoder.get());
        const int64_t next = std::min((bad + 1) * info.frames_per_super_frame, info.frames);
        // A position that does not advance would repeat the same failure endlessly. Stopping here
        // keeps what was gathered so far.
        if (bad < 0 || next <= at || zolf_decoder_seek(decoder.get(), next) != 0)
            break;
        out.insert(out.end(), static_cast<size_t>(next - at) * frameBytes, silence);
    }
    return out;
}

} // namespace zolfaudtest
