/*
 * Builds the streams under test and the output expected of them, so that a test can compare the
 * element with a direct decode of the same file.
 */
#include "gst/tests/stream_fixtures.h"

#include "stream/stream_description.h"

namespace zolfgsttest {

std::filesystem::path writeStream(const zolftest::RandomStreamOptions& options, const std::string& name)
{
    return zolftest::writeTempFile(zolftest::buildZolfFile(zolftest::randomStream(options)), name);
}

zolftest::Bytes coreBytes(const std::filesystem::path& file, int factor, int outputBits)
{
    // The input width is probed from the file, so a caller names only the output width.
    return zolftest::decodeAll(file, factor, probeStream(file).bitsPerSample, outputBits);
}

std::string decodePipeline(const std::filesystem::path& file, const std::string& properties, const std::string& caps)
{
    std::string description = "filesrc location=\"" + file.string() + "\" ! zolfdec " + properties;
    if (!caps.empty())
        description += " ! " + caps;
    return description + " ! appsink name=out sync=false";
}

} // namespace zolfgsttest
