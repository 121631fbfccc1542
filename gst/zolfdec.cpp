#include "zolfdec.h"

#include "zolfdec_header.h"
#include "zolfdec_seeking.h"
#include "zolfdec_state.h"
#include "zolfdec_streaming.h"

namespace zolfgst {
// Not static, because the element's other sources log to the same category.
GST_DEBUG_CATEGORY(zolfdec_debug);
}
#define GST_CAT_DEFAULT zolfgst::zolfdec_debug

namespace {

// GObject reserves property id 0, so the real ones start at 1.
enum Property : guint { PROP_0, PROP_FACTOR, PROP_RATE };

// Raw audio as the readers produce it: 8-bit streams unsigned, 16-bit
// streams as 32 or 16 bits, 32-bit streams as 32 bits.
GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-zolf"));
// The source pad is added once the stream is open, as demuxers add theirs,
// so that players link it knowing there is a stream behind it; it stays for
// the element's later runs.
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_SOMETIMES,
    GST_STATIC_CAPS("audio/x-raw, format = (string) { S32LE, S16LE, U8 }, layout = (string) interleaved, "
                    "rate = (int) [ 1, MAX ], channels = (int) [ 1, 64 ]"));

} // namespace

// Declares the init and class_init functions defined below, and gst_zolf_dec_parent_class, through
// which finalize and changeState chain up.
G_DEFINE_TYPE(GstZolfDec, gst_zolf_dec, GST_TYPE_ELEMENT)

namespace {

// Only stores the request. Negotiation copies it when it next runs, so a value set during playback
// changes nothing until then.
void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstZolfDec* self = GST_ZOLF_DEC(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_FACTOR: self->state->request.factor = g_value_get_uint(value); break;
    case PROP_RATE: self->state->request.rate = g_value_get_uint(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
    GST_OBJECT_UNLOCK(self);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstZolfDec* self = GST_ZOLF_DEC(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_FACTOR: g_value_set_uint(value, self->state->request.factor); break;
    case PROP_RATE: g_value_set_uint(value, self->state->request.rate); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
    GST_OBJECT_UNLOCK(self);
}

void finalize(GObject* object)
{
    // The state goes first: the parent's finalize ends the instance that holds the pointer.
    delete GST_ZOLF_DEC(object)->state;
    G_OBJECT_CLASS(gst_zolf_dec_parent_class)->finalize(object);
}

// Only pull mode: the decoder reads the stream by position, as a file.
gboolean activateSink(GstPad* pad, GstObject* parent)
{
    GstQuery* query = gst_query_new_scheduling();
    // Pull mode alone is not enough. Upstream must also declare itself seekable, as the header
    // walk and later seeks jump around in the stream.
    const gboolean pull = gst_pad_peer_query(pad, query) &&
                          gst_query_has_scheduling_mode_with_flags(query, GST_PAD_MODE_PULL, GST_SCHEDULING_FLAG_SEEKABLE);
    gst_query_unref(query);
    if (!pull) {
        GST_ELEMENT_ERROR(parent, STREAM, FAILED, ("zolfdec reads its stream by position, which upstream does not allow"),
                          ("no pull mode upstream: read the stream from a file or another seekable source"));
        return FALSE;
    }
    // Leads to activateSinkMode, which does the actual work.
    return gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, TRUE);
}

// Reads the header before starting the task, so a refused stream never gets a streaming thread.
// Deactivation stops the task and waits for it to end.
gboolean activateSinkMode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active)
{
    if (mode != GST_PAD_MODE_PULL)
        return FALSE;
    GstZolfDec* self = GST_ZOLF_DEC(parent);
    if (!active)
        return gst_pad_stop_task(pad);
    // A C callback: nothing may be thrown out of it.
    try {
        if (!zolfgst::readStreamHeader(self))
            return FALSE;
    } catch (...) {
        GST_ELEMENT_ERROR(self, CORE, FAILED, ("Cannot read the stream's header"), (nullptr));
        return FALSE;
    }
    return zolfgst::startStreaming(self);
}

// Called with the streaming thread stopped (or not yet started). The
// source pad stays, linked as it is: whoever linked it when it appeared
// (gst-launch, an application's pad-added handler) does not link it again,
// and the element plays again through it when started again. A first turn
// of the thread that met the stop may have activated it after the element's
// pads were deactivated, so it is deactivated here too.
void forgetStream(GstZolfDec* self)
{
    GST_OBJECT_LOCK(self);
    self->state->facts = zolfgst::StreamFacts{};
    GST_OBJECT_UNLOCK(self);
    self->state->reset();
    if (self->srcpad != nullptr)
        gst_pad_set_active(self->srcpad, FALSE);
}

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition)
{
    GstZolfDec* self = GST_ZOLF_DEC(element);
    // This has to precede the parent's change, which activates the pads and so reads the header;
    // clearing afterwards would wipe what was just read.
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED)
        forgetStream(self);
    const GstStateChangeReturn result =
        GST_ELEMENT_CLASS(gst_zolf_dec_parent_class)->change_state(element, transition);
    // On the way down the order is reversed: the parent's change deactivates the pads and so stops
    // the task, and only then may the state it uses be cleared.
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        forgetStream(self);
    return result;
}

void installProperties(GObjectClass* objectClass)
{
    // The strings are literals, so GObject may keep their pointers instead of copying them.
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        objectClass, PROP_FACTOR,
        g_param_spec_uint("factor", "Upsample factor",
                          "Output rate = stream rate x factor, a power of two; 0 lets downstream choose the highest "
                          "up to 192 kHz it accepts",
                          0, G_MAXINT, 0, flags));
    g_object_class_install_property(
        objectClass, PROP_RATE,
        g_param_spec_uint("rate", "Output rate",
                          "Output rate in Hz, the stream rate x a power of two; 0 lets downstream choose "
                          "(ignored when factor is set)",
                          0, G_MAXINT, 0, flags));
}

} // namespace

static void gst_zolf_dec_class_init(GstZolfDecClass* klass)
{
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    // The property functions must be in place before installProperties, as GObject rejects a
    // readable or writable property on a class that lacks them.
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    installProperties(objectClass);
    elementClass->change_state = changeState;
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
    gst_element_class_set_static_metadata(elementClass, "ZOLF decoder", "Codec/Demuxer/Audio",
                                          "Renders ZOLF streams in RIFF/WAVE files at their rate times 2^k",
                                          "The ZOLF project");
}

static void gst_zolf_dec_init(GstZolfDec* self)
{
    // GObject hands over zeroed memory and runs no C++ constructors, so the C++ members live in a
    // separate object made here.
    self->state = new zolfgst::DecoderState();
    self->sinkpad = gst_pad_new_from_static_template(&sinkTemplate, "sink");
    gst_pad_set_activate_function(self->sinkpad, activateSink);
    gst_pad_set_activatemode_function(self->sinkpad, activateSinkMode);
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);

    self->srcpad = nullptr;
}

namespace zolfgst {

// The pad is made when the element first opens a stream; later runs find
// it activated with the element's other pads, and only start their stream
// on it. Its sticky events went when it was deactivated.
void startSourceStream(GstZolfDec* self)
{
    const bool added = self->srcpad != nullptr;
    GstPad* pad = added ? self->srcpad : gst_pad_new_from_static_template(&srcTemplate, "src");
    if (!added) {
        gst_pad_set_event_function(pad, handleSourceEvent);
        gst_pad_set_query_function(pad, handleSourceQuery);
    }
    gst_pad_set_active(pad, TRUE);
    gchar* streamId = gst_pad_create_stream_id(pad, GST_ELEMENT(self), nullptr);
    gst_pad_push_event(pad, gst_event_new_stream_start(streamId));
    g_free(streamId);
    if (!added) {
        self->srcpad = pad;
        gst_element_add_pad(GST_ELEMENT(self), pad);
        gst_element_no_more_pads(GST_ELEMENT(self));
    }
}

gboolean registerZolfDec(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(zolfdec_debug, "zolfdec", 0, "ZOLF decoder");
    // The primary rank lets decodebin pick the element on its own.
    return gst_element_register(plugin, "zolfdec", GST_RANK_PRIMARY, GST_TYPE_ZOLF_DEC);
}

} // namespace zolfgst
