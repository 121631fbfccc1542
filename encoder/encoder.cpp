#include "encoder/encoder.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "encoder/encode_error.h"
#include "encoder/source_feed.h"
#include "encoder/superframe_queue.h"
#include "encoder/zolf_writer.h"

namespace ZOLFencoding {

namespace {

// About what one super-frame on its way holds: its input and data-chunk
// samples, the input around it that its target is made from and the
// target, the block lists of the worker coding it and its coded bytes.
std::uint64_t bytesOnTheWay(const StreamLayout& layout)
{
    const std::uint64_t samples = layout.samplesPerSuperFrame();
    const std::uint64_t context = samples + 2 * SourceTargets::contextFrames(layout);
    return samples * layout.inputFactor * layout.channelCount * sizeof(std::int32_t) +
           (samples * layout.fitFactor + context * layout.inputFactor) * layout.channelCount * sizeof(double) +
           samples * sizeof(std::int32_t) + samples * layout.channelCount * sizeof(Block) +
           layout.superFrameCapacity();
}

// Super-frames on their way: a few per thread, within encoderWindowBytes.
std::size_t windowFor(const StreamLayout& layout, unsigned threads)
{
    // At least one, so that a super-frame larger than the whole budget can still be coded. With 3
    // threads the window is at most 12; if one super-frame took 40 MiB, two would fit in 96 MiB
    // and the window would be 2.
    const std::uint64_t fits = std::max<std::uint64_t>(1, encoderWindowBytes / bytesOnTheWay(layout));
    return static_cast<std::size_t>(std::min<std::uint64_t>(fits, 4 * std::uint64_t{threads}));
}

// What one more coding thread holds, about: its frame encoder and the
// targets it makes take some 460 bytes per sample of a frame at the fitting
// rate, for each channel (peak resident size of a 400 Hz input, fitted at
// 102400 Hz, on 1, 2 and 4 threads).
std::uint64_t bytesPerCodingThread(const StreamLayout& layout)
{
    constexpr std::uint64_t bytesPerFittedSample = 480;
    return bytesPerFittedSample * layout.samplesPerFrame * layout.fitFactor * layout.channelCount;
}

// The coding threads together hold no more than this beside the window, so
// that a stream fitted at a high factor (a low input rate) on many cores
// stays within the encoder's bound.
constexpr std::uint64_t codingThreadsBudget = 96 << 20;

unsigned threadCount(unsigned asked, std::uint64_t superFrames, std::size_t window, const StreamLayout& layout)
{
    unsigned threads = asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t affordable = std::max<std::uint64_t>(1, codingThreadsBudget / bytesPerCodingThread(layout));
    return static_cast<unsigned>(
        std::min<std::uint64_t>({threads, std::max<std::uint64_t>(1, superFrames), window, affordable}));
}

// Coding threads, each with its own encoder, until the queue stops.
class Workers {
public:
    // The threads keep a reference to the layout, so the caller must keep it alive until this
    // object is destroyed.
    Workers(unsigned count, const StreamLayout& layout, SuperFrameQueue& queue) : queue(queue)
    {
        for (unsigned t = 0; t < count; ++t)
            threads.emplace_back([this, &layout] { work(layout); });
    }
    ~Workers()
    {
        // The stop must precede the joins: a worker leaves its loop only when take() gives it
        // nothing. This also runs when reading or writing throws on the calling thread.
        queue.stop();
        for (std::thread& thread : threads)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

private:
    void work(const StreamLayout& layout)
    {
        // An exception that left a thread function would end the process, so it is handed to the
        // queue. The encoder is built inside the try for the same reason.
        try {
            SuperFrameEncoder encoder(layout);
            while (const auto job = queue.take()) {
                SuperFrameStats stats;
                std::vector<std::uint8_t> bytes = encoder.encode(*job->second, stats);
                // The result goes back under the number of its job, so workers may finish in any
                // order.
                queue.put(job->first, std::move(bytes), stats);
            }
        } catch (...) {
            queue.fail(std::current_exception());
        }
    }

    SuperFrameQueue& queue;
    std::vector<std::thread> threads;
};

} // namespace

EncodeSummary encodeStream(AudioSource& input, const EncodeSettings& settings, OutputSink& sink,
                           const ProgressCallback& progress)
{
    EncodeSummary summary;
    summary.layout = planStream(input.format(), input.frames(), settings);
    const StreamLayout& layout = summary.layout;
    const std::size_t window = windowFor(layout, std::max(1u, settings.threads != 0 ? settings.threads
                                                                                    : std::thread::hardware_concurrency()));
    summary.threads = threadCount(settings.threads, layout.superFrames, window, layout);

    SourceFeed feed(input, layout);
    ZolfWriter writer(sink, layout);
    writer.begin();
    SuperFrameQueue queue(window);
    {
        const Workers workers(summary.threads, layout, queue);
        std::uint64_t submitted = 0;
        for (std::uint64_t k = 0; k < layout.superFrames; ++k) {
            // The reading runs ahead of the writing by the window.
            while (submitted < layout.superFrames && queue.hasRoom()) {
                queue.submit(feed.next());
                ++submitted;
            }
            const SuperFrameQueue::Coded coded = queue.collect();
            writer.add(coded.source->anchors, coded.bytes);
            summary.stats += coded.stats;
            if (progress)
                progress(static_cast<double>(k + 1) / static_cast<double>(layout.superFrames));
        }
    }
    summary.inputFrames = feed.framesRead();
    summary.clippedSamples = input.clippedSamples();
    writer.finish(zolf::TrueLength{summary.inputFrames, layout.sampleRate * layout.inputFactor}, input.format().tags);
    summary.dataBytes = writer.getDataBytes();
    summary.findBytes = writer.getFindBytes();
    summary.fileBytes = writer.getFileBytes();
    return summary;
}

EncodeSummary encodeAudio(const InputAudio& audio, const EncodeSettings& settings, OutputSink& sink,
                          const ProgressCallback& progress)
{
    MemoryAudioSource source(audio);
    return encodeStream(source, settings, sink, progress);
}

} // namespace ZOLFencoding
