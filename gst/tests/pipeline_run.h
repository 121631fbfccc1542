#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/zolf_file_builder.h"

namespace zolfgsttest {

using zolftest::Bytes;

// GStreamer, started once per test process with the plugin of this build
// in place (GST_PLUGIN_PATH) and a registry of the tests' own.
void startGstreamer();

// One buffer an appsink named "out" received.
struct ReceivedBuffer {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    std::uint64_t offset = 0;
    std::size_t bytes = 0;
    bool discont = false;
    GstClockTime segmentStart = GST_CLOCK_TIME_NONE;
    int rate = 0; // of the caps it came with
};

// How a pipeline ended, and what it produced on the way.
struct PipelineResult {
    Bytes data;
    std::vector<ReceivedBuffer> buffers;
    bool reachedEos = false;
    bool reachedSegmentDone = false;
    std::string error; // the first error's message and details; empty without one
    std::string format;
    int rate = 0;
    int channels = 0;
    guint64 channelMask = 0;
    std::string audioCodec;
    guint baseRate = 0;
    guint renderRate = 0;
    guint bitrate = 0;

    bool ended() const { return reachedEos || reachedSegmentDone || !error.empty(); }
};

// A pipeline from a gst-launch description, stopped and freed when done.
// Every wait is bounded, so that a stalled pipeline fails its test instead
// of hanging it.
class Pipeline {
public:
    explicit Pipeline(const std::string& description);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // To PAUSED, waiting for the preroll; false on an error.
    bool preroll();
    // A seek from `start` on, waiting for the pipeline to preroll again.
    bool seek(GstSeekFlags flags, GstFormat format, gint64 start);
    // Down to READY or NULL, dropping what the run left on the bus, so that
    // the next run starts afresh; false when the state change fails.
    bool stop(GstState state);
    // -1 when the query fails.
    gint64 duration(GstFormat format) const;
    // Plays until `result` has `count` more buffers, the stream ends or an
    // error is posted; pulls from the appsink "out" when there is one.
    void play(PipelineResult& result, std::size_t count = SIZE_MAX);
    PipelineResult playToTheEnd();

    // The factories of every element the pipeline made, inside bins too.
    std::vector<std::string> factories();
    GstElement* get() const { return pipeline; }

private:
    static void elementAdded(GstBin*, GstBin*, GstElement* element, gpointer self);
    void takeMessages(PipelineResult& result, GstClockTime wait);
    void takeSample(PipelineResult& result, GstSample* sample);

    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    std::mutex createdLock;
    std::vector<std::string> created;
};

std::filesystem::path corpusDirectory();
std::string fileUri(const std::filesystem::path& file);

} // namespace zolfgsttest
