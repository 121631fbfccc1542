/*
 * Writes generated streams to disk and gives the tests both sides of a comparison: the pipeline
 * text that plays a file, and the bytes the core decodes from that same file at the stored width
 * its facts report.
 */
#include "gst/tests/stream_fixtures.h"

#include "zolf/zolf.h"

namespace zolfgsttest {

std::filesystem::path writeStream(const zolftest::RandomStreamOptions& options, const std::string& name)
{
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
}

ZolfFileKind zolfFileKind(const std::filesystem::path& file)
{
    ZolfFileKind kind;
    zolf_file* opened = zolf_file_open(file.string().c_str(), nullptr);
    zolf_file_facts facts{};
    // A file that does not open or gives no facts keeps the defaults, false and 0 bits.
    if (opened != nullptr && zolf_file_get_facts(opened, &facts) == 0) {
        kind.isZolf = facts.is_zolf != 0;
        kind.bitsPerSample = facts.bits_per_sample;
    }
    zolf_file_close(opened);
    return kind;
}

zolftest::Bytes coreBytes(const std::filesystem::path& file, int factor, int outputBits)
{
    return zolftest::decodeAll(file, factor, zolfFileKind(file).bitsPerSample, outputBits);
}

std::string decodePipeline(const std::filesystem::path& file, const std::string& properties, const std::string& caps)
{
    std::string description = "filesrc location=\"" + file.string() + "\" ! zolfdec " + properties;
    if (!caps.empty())
        description += " ! " + caps;
    return description + " ! appsink name=out sync=false";
}

} // namespace zolfgsttest
