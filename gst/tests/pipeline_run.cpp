/*
 * Builds GStreamer pipelines from text and turns what they do into plain values that tests can
 * compare. Constructing a Pipeline starts GStreamer if needed, parses the description and looks
 * for a sink to pull from. Playing then alternates between that sink and the message bus,
 * appending samples, tags, errors and end markers to a caller's PipelineResult, which can carry on
 * over several calls. Element creation is recorded separately through a signal, under its own
 * lock.
 */
#include "gst/tests/pipeline_run.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace zolfgsttest {

namespace {

// Far beyond what any of these pipelines takes; reached only by a stall.
constexpr auto stallLimit = std::chrono::seconds(120);
constexpr GstClockTime stateWait = 60 * GST_SECOND;

} // namespace

namespace {

// Set once gst_init has run, so that a test run which never needed GStreamer does not deinitialize
// it.
bool started = false;

// GStreamer's own threads are ended before the process exits, so that the
// leak check at exit does not meet them still running.
class GstreamerEnvironment final : public testing::Environment {
public:
    void TearDown() override
    {
        if (started)
            gst_deinit();
    }
};

// Registered during static initialization, before the tests run; googletest takes ownership of the
// object and deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new GstreamerEnvironment);

} // namespace

// The registry is scanned in this process (no forked scanner), so that a
// sanitized plugin loads into the sanitized test.
void startGstreamer()
{
    static std::once_flag once;
    // The environment has to be set before gst_init, which reads these variables while it loads
    // the registry.
    std::call_once(once, [] {
        g_setenv("GST_PLUGIN_PATH", ZOLF_GST_PLUGIN_DIR, TRUE);
        g_setenv("GST_REGISTRY", ZOLF_GST_TEST_REGISTRY, TRUE);
        g_setenv("GST_REGISTRY_FORK", "no", TRUE);
        gst_init(nullptr, nullptr);
        started = true;
    });
}

Pipeline::Pipeline(const std::string& description)
{
    startGstreamer();
    GError* error = nullptr;
    pipeline = gst_parse_launch(description.c_str(), &error);
    // The parser can report an error and still return a partly built pipeline, so the error and
    // the null pointer are checked separately.
    if (error != nullptr) {
        ADD_FAILURE() << "cannot make '" << description << "': " << error->message;
        g_error_free(error);
    }
    if (pipeline == nullptr)
        return;
    // Connected after parsing, so this records elements that bins add later, such as the decoder a
    // playbin plugs, not those the description itself created.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(elementAdded), this);
    if (GST_IS_BIN(pipeline))
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // A playbin is given its sink as a property. Reading an object property yields a new
    // reference, as the lookup by name does, so the destructor's single unref fits both.
    if (sink == nullptr)
        g_object_get(pipeline, "audio-sink", &sink, nullptr);
}

Pipeline::~Pipeline()
{
    if (pipeline == nullptr)
        return;
    // Elements must be in NULL before their last reference goes. This also ends the streaming
    // threads, which could otherwise still call elementAdded with this object.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (sink != nullptr)
        gst_object_unref(sink);
    gst_object_unref(pipeline);
}

void Pipeline::elementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    auto* self = static_cast<Pipeline*>(data);
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr)
        return;
    // Bins may plug elements from a streaming thread while the test's thread reads the list.
    std::lock_guard lock(self->createdLock);
    self->created.emplace_back(GST_OBJECT_NAME(factory));
}

std::vector<std::string> Pipeline::factories()
{
    std::lock_guard lock(createdLock);
    return created;
}

bool Pipeline::preroll()
{
    if (pipeline == nullptr || gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    // The change to PAUSED usually completes asynchronously, once the sink holds its first buffer;
    // this waits for that or for a failure.
    return gst_element_get_state(pipeline, nullptr, nullptr, stateWait) != GST_STATE_CHANGE_FAILURE;
}

bool Pipeline::seek(GstSeekFlags flags, GstFormat format, gint64 start)
{
    // Normal speed, with the stop position left as it was.
    if (!gst_element_seek(pipeline, 1.0, format, flags, GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_NONE, -1))
        return false;
    return gst_element_get_state(pipeline, nullptr, nullptr, stateWait) != GST_STATE_CHANGE_FAILURE;
}

// An appsink keeps the samples it queued when it goes down to READY (as of
// GStreamer 1.22) and hands them out in the next run; through NULL it
// drops them.
bool Pipeline::stop(GstState state)
{
    if (gst_element_set_state(pipeline, state) == GST_STATE_CHANGE_FAILURE)
        return false;
    // The pipeline is already down here, so no data flows while the sink alone takes the detour
    // through NULL.
    if (state == GST_STATE_READY && sink != nullptr && GST_IS_APP_SINK(sink) &&
        (gst_element_set_state(sink, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE ||
         gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE))
        return false;
    GstBus* bus = gst_element_get_bus(pipeline);
    // Flushing discards queued messages and turning it off lets the bus accept new ones. A
    // leftover end of stream would otherwise end the next play at once.
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
    return true;
}

gint64 Pipeline::duration(GstFormat format) const
{
    gint64 value = -1;
    if (!gst_element_query_duration(pipeline, format, &value))
        return -1;
    return value;
}

// Appends one sample to the result; the caller keeps its reference and releases it.
void Pipeline::takeSample(PipelineResult& result, GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    ReceivedBuffer received;
    received.pts = GST_BUFFER_PTS(buffer);
    received.offset = GST_BUFFER_OFFSET(buffer);
    received.bytes = gst_buffer_get_size(buffer);
    received.discont = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    if (const GstSegment* segment = gst_sample_get_segment(sample))
        received.segmentStart = segment->start;
    const std::size_t at = result.data.size();
    result.data.resize(at + received.bytes);
    gst_buffer_extract(buffer, 0, result.data.data() + at, received.bytes);

    GstAudioInfo info;
    if (GstCaps* caps = gst_sample_get_caps(sample); caps != nullptr && gst_audio_info_from_caps(&info, caps)) {
        result.format = gst_audio_format_to_string(GST_AUDIO_INFO_FORMAT(&info));
        // Each buffer keeps the rate of its own caps, while the result holds the latest, so a rate
        // change part way stays visible in the buffer list.
        result.rate = received.rate = GST_AUDIO_INFO_RATE(&info);
        result.channels = GST_AUDIO_INFO_CHANNELS(&info);
        gst_audio_channel_positions_to_mask(info.position, result.channels, FALSE, &result.channelMask);
    }
    result.buffers.push_back(received);
}

namespace {

// A lookup leaves its target untouched when the tag is absent, so values from several tag messages
// add up and the latest one wins for each tag.
void takeTags(PipelineResult& result, GstMessage* message)
{
    GstTagList* tags = nullptr;
    gst_message_parse_tag(message, &tags);
    gchar* codec = nullptr;
    if (gst_tag_list_get_string(tags, GST_TAG_AUDIO_CODEC, &codec)) {
        result.audioCodec = codec;
        g_free(codec);
    }
    gst_tag_list_get_uint(tags, "zolf-base-rate", &result.baseRate);
    gst_tag_list_get_uint(tags, "zolf-render-rate", &result.renderRate);
    gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &result.bitrate);
    gst_tag_list_unref(tags);
}

void takeError(PipelineResult& result, GstMessage* message)
{
    GError* error = nullptr;
    gchar* details = nullptr;
    gst_message_parse_error(message, &error, &details);
    // Only the first error is kept, since later ones are often just consequences of it.
    if (result.error.empty())
        result.error = std::string(error->message) + " | " + (details != nullptr ? details : "");
    g_error_free(error);
    g_free(details);
}

} // namespace

void Pipeline::takeMessages(PipelineResult& result, GstClockTime wait)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    const auto types = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_TAG |
                                                   GST_MESSAGE_SEGMENT_DONE);
    // Only the first pop waits; after a message has arrived, the rest of the queue is drained
    // without blocking.
    for (GstMessage* message; (message = gst_bus_timed_pop_filtered(bus, wait, types)) != nullptr; wait = 0) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            takeError(result, message);
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
            result.reachedEos = true;
        else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_SEGMENT_DONE)
            result.reachedSegmentDone = true;
        else
            takeTags(result, message);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

void Pipeline::play(PipelineResult& result, std::size_t count)
{
    if (pipeline == nullptr) {
        result.error = "no pipeline";
        return;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const auto giveUp = std::chrono::steady_clock::now() + stallLimit;
    // The count is relative to what the result already holds: with 2 buffers and a count of 1, the
    // loop runs until there are 3. SIZE_MAX is kept apart because adding 2 to it would wrap round
    // to 1.
    const std::size_t wanted = count == SIZE_MAX ? SIZE_MAX : result.buffers.size() + count;
    const bool pulling = sink != nullptr && GST_IS_APP_SINK(sink);
    while (result.buffers.size() < wanted && !result.ended()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            // A stall is recorded as an error, so ended() becomes true for the caller as well.
            result.error = "the pipeline stalled";
            return;
        }
        if (pulling) {
            // With an appsink the short wait happens here and the bus is only polled; without one,
            // the loop waits on the bus instead.
            if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_MSECOND)) {
                takeSample(result, sample);
                gst_sample_unref(sample);
            }
            takeMessages(result, 0);
        } else {
            takeMessages(result, 100 * GST_MSECOND);
        }
    }
    // What reached the sink before an error, and tags posted alongside.
    while (pulling && count == SIZE_MAX) {
        // Reached only when playing without a count. A counted call leaves queued samples in the
        // sink for the next call to take.
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 0);
        if (sample == nullptr)
            break;
        takeSample(result, sample);
        gst_sample_unref(sample);
    }
    takeMessages(result, 0);
}

PipelineResult Pipeline::playToTheEnd()
{
    PipelineResult result;
    play(result);
    return result;
}

std::filesystem::path corpusDirectory() { return ZOLF_CORPUS_DIR; }

std::string fileUri(const std::filesystem::path& file)
{
    // The conversion returns null on failure, which becomes an empty string; g_free accepts null.
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    return text;
}

} // namespace zolfgsttest
