#include "encoder/encoder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "encoder/encode_error.h"
#include "encoder/zolf_writer.h"

namespace ZOLFencoding {

namespace {

// Hands super-frame indexes to the workers and their results back to the
// writer in stream order, keeping at most `window` results unwritten.
class SuperFrameQueue {
public:
    SuperFrameQueue(std::uint64_t count, std::size_t window) : count(count), results(window) {}

    // The next index to code, or nothing when all are taken or coding stopped.
    std::optional<std::uint64_t> take()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopped || next >= count || next < written + results.size(); });
        if (stopped || next >= count)
            return std::nullopt;
        return next++;
    }

    void put(std::uint64_t index, std::vector<std::uint8_t> bytes, const SuperFrameStats& stats)
    {
        std::lock_guard lock(mutex);
        Slot& slot = results[index % results.size()];
        slot.bytes = std::move(bytes);
        slot.stats = stats;
        slot.ready = true;
        changed.notify_all();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = error;
        stopped = true;
        changed.notify_all();
    }

    void stop()
    {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }

    // Waits for super-frame `written` and hands it over; rethrows a
    // worker's failure.
    std::vector<std::uint8_t> collect(SuperFrameStats& stats)
    {
        std::unique_lock lock(mutex);
        Slot& slot = results[written % results.size()];
        changed.wait(lock, [&] { return slot.ready || failure; });
        if (failure)
            std::rethrow_exception(failure);
        std::vector<std::uint8_t> bytes = std::move(slot.bytes);
        stats += slot.stats;
        slot = Slot{};
        ++written;
        changed.notify_all();
        return bytes;
    }

private:
    struct Slot {
        bool ready = false;
        std::vector<std::uint8_t> bytes;
        SuperFrameStats stats;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count;
    std::uint64_t next = 0;
    std::uint64_t written = 0;
    bool stopped = false;
    std::exception_ptr failure;
    std::vector<Slot> results;
};

unsigned threadCount(unsigned asked, std::uint64_t superFrames)
{
    unsigned threads = asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::uint64_t>(threads, std::max<std::uint64_t>(1, superFrames)));
}

} // namespace

EncodeSummary encodeAudio(const InputAudio& audio, const EncodeSettings& settings, OutputSink& sink,
                          const ProgressCallback& progress)
{
    EncodeSummary summary;
    summary.layout = planStream(audio, settings);
    const StreamLayout& layout = summary.layout;
    summary.inputFrames = audio.frames();
    summary.threads = threadCount(settings.threads, layout.superFrames);
    const SourceSignal source = prepareSource(audio, layout);

    ZolfWriter writer(sink, layout);
    writer.begin(source.anchors);

    SuperFrameQueue queue(layout.superFrames, 4 * static_cast<std::size_t>(summary.threads));
    std::vector<std::thread> workers;
    auto work = [&] {
        try {
            SuperFrameEncoder encoder(layout, source);
            while (const std::optional<std::uint64_t> index = queue.take()) {
                SuperFrameStats stats;
                std::vector<std::uint8_t> bytes = encoder.encode(*index, stats);
                queue.put(*index, std::move(bytes), stats);
            }
        } catch (...) {
            queue.fail(std::current_exception());
        }
    };
    for (unsigned t = 0; t < summary.threads; ++t)
        workers.emplace_back(work);
    auto joinAll = [&] {
        queue.stop();
        for (std::thread& worker : workers)
            worker.join();
    };

    try {
        for (std::uint64_t k = 0; k < layout.superFrames; ++k) {
            writer.add(queue.collect(summary.stats));
            if (progress)
                progress(static_cast<double>(k + 1) / static_cast<double>(layout.superFrames));
        }
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
    writer.finish(zolf::TrueLength{audio.frames(), audio.sampleRate});
    summary.dataBytes = writer.getDataBytes();
    summary.findBytes = writer.getFindBytes();
    summary.fileBytes = writer.getFileBytes();
    return summary;
}

EncodeSummary encodeFile(const std::filesystem::path& input, const std::filesystem::path& output,
                         const EncodeSettings& settings, const ProgressCallback& progress)
{
    const InputAudio audio = readAudio(input);
    std::filesystem::path partial = output;
    partial += ".part";
    try {
        EncodeSummary summary;
        {
            FileSink sink(partial);
            summary = encodeAudio(audio, settings, sink, progress);
        }
        std::error_code error;
        std::filesystem::rename(partial, output, error);
        if (error)
            throw EncodeError(EncodeError::Kind::badOutput,
                              output.string() + ": cannot put the output file in place: " + error.message());
        return summary;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

} // namespace ZOLFencoding
