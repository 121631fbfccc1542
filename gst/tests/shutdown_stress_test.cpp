// Many pipelines at once on streams whose first super-frame cannot be
// decoded or whose decoder is refused at start, as an application runs
// them: PLAYING, its own wait on the bus with a time limit, NULL. Every run
// ends with the error, also through decodebin, which drops the errors of an
// element it is still plugging; and none hangs, whether it is stopped after
// the error or at once, while the streaming thread may be posting it.
// gst-launch-1.0 itself can miss such an error and never exit:
// gst/tests/launch_stress.sh shows it, with wavparse too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gst/tests/pipeline_run.h"

namespace {

namespace fs = std::filesystem;

// Far beyond a run's few milliseconds, even six at a time on two cores.
constexpr GstClockTime errorWait = 20 * GST_SECOND;
constexpr auto allRunsLimit = std::chrono::seconds(240);
constexpr int parallelRuns = 6;
constexpr int runsEach = 200;

enum class Stop { afterTheError, atOnce };

struct StressRun {
    std::string description;
    Stop stop;
};

// What went wrong in a run; empty when it ended as it should.
std::string runOnce(const StressRun& run)
{
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(run.description.c_str(), &parseError);
    if (pipeline == nullptr || parseError != nullptr) {
        const std::string why = parseError != nullptr ? parseError->message : "no pipeline";
        g_clear_error(&parseError);
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return "cannot make the pipeline: " + why;
    }
    std::string fault;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (run.stop == Stop::afterTheError) {
        GstBus* bus = gst_element_get_bus(pipeline);
        const auto types = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
        GstMessage* message = gst_bus_timed_pop_filtered(bus, errorWait, types);
        if (message == nullptr)
            fault = "no error within the time limit";
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
            fault = "the end of the stream without an error";
        if (message != nullptr)
            gst_message_unref(message);
        gst_object_unref(bus);
    }
    if (gst_element_set_state(pipeline, GST_STATE_NULL) != GST_STATE_CHANGE_SUCCESS && fault.empty())
        fault = "stopping failed";
    gst_object_unref(pipeline);
    return fault.empty() ? fault : fault + ": " + run.description;
}

std::vector<StressRun> stressRuns()
{
    const fs::path corpus = zolfgsttest::corpusDirectory();
    std::vector<StressRun> runs;
    // Super-frame 0 fails, or the decoder is refused when the sink pad is
    // activated.
    for (const char* file : {"decode-map-span-reversed.wav", "decode-codes-past-data.wav",
                             "open-zero-block-align.wav", "open-geometry-too-large.wav"}) {
        const std::string location = "location=\"" + (corpus / file).string() + "\"";
        for (const Stop stop : {Stop::afterTheError, Stop::atOnce}) {
            runs.push_back({"filesrc " + location + " ! zolfdec ! fakesink", stop});
            runs.push_back({"filesrc " + location + " ! decodebin ! fakesink", stop});
        }
    }
    return runs;
}

TEST(ZolfDecShutdown, ManyPipelinesAtOnceEndWithTheirErrorAndNoneHangs)
{
    zolfgsttest::startGstreamer();
    const std::vector<StressRun> runs = stressRuns();
    std::mutex faultsLock;
    std::vector<std::string> faults;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    std::vector<std::future<void>> done;
    for (int worker = 0; worker < parallelRuns; ++worker) {
        std::packaged_task<void()> task([&, worker] {
            for (int i = 0; i < runsEach; ++i) {
                const auto next = static_cast<std::size_t>(worker + i * parallelRuns) % runs.size();
                const std::string fault = runOnce(runs[next]);
                if (!fault.empty()) {
                    std::lock_guard lock(faultsLock);
                    faults.push_back(fault);
                }
                ++finished;
            }
        });
        done.push_back(task.get_future());
        workers.emplace_back(std::move(task));
    }
    const auto giveUp = std::chrono::steady_clock::now() + allRunsLimit;
    bool hung = false;
    for (auto& worker : done)
        hung = hung || worker.wait_until(giveUp) != std::future_status::ready;
    // A hung run keeps its worker: it is left behind, and the failure says so.
    for (std::thread& worker : workers) {
        if (hung)
            worker.detach();
        else
            worker.join();
    }
    ASSERT_FALSE(hung) << finished << " of " << parallelRuns * runsEach << " runs ended in time";
    std::lock_guard lock(faultsLock);
    EXPECT_TRUE(faults.empty()) << faults.size() << " runs went wrong, the first: " << faults.front();
}

} // namespace
