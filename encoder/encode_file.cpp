/*
 * Encodes an audio file into a ".part" file next to the output and renames it into place after the
 * stream is complete.
 */
#include "encoder/encode_file.h"

#include <system_error>

#include "encoder/audio_file_reader.h"
#include "encoder/encode_error.h"
#include "encoder/output_sink.h"

namespace ZOLFencoding {

EncodeSummary encodeFile(const std::filesystem::path& input, const std::filesystem::path& output,
                         const EncodeSettings& settings, const ProgressCallback& progress)
{
    // Opened outside the try block, so an unreadable input throws before any partial file is
    // touched.
    AudioFileReader reader(input);
    std::filesystem::path partial = output;
    partial += ".part";
    try {
        EncodeSummary summary;
        {
            // The inner scope destroys the sink before the rename.
            FileSink sink(partial);
            summary = encodeStream(reader, settings, sink, progress);
        }
        std::error_code error;
        std::filesystem::rename(partial, output, error);
        if (error)
            throw EncodeError(EncodeError::Kind::badOutput,
                              output.string() + ": cannot put the output file in place: " + error.message());
        return summary;
    } catch (...) {
        // The non-throwing remove lets the original exception be the one rethrown.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

} // namespace ZOLFencoding
