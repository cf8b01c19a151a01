// velaudioswitch: passes the data of the active input on and drops the others'. GStreamer only.
#include "VelAudioSwitch.h"

#include <gst/gst.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxInputs = 10;

GST_DEBUG_CATEGORY_STATIC(vel_switch_debug);
#define GST_CAT_DEFAULT vel_switch_debug

// What the switch keeps per input; reached through the pad's element-private pointer.
struct InputState {
    bool resendSticky = false;  // the input became active: its sticky events go out again before its next data
    bool eos = false;           // an end of stream arrived and was not flushed away
    bool flushing = false;      // a flush (or the element's stop) is under way: nothing waits on this input
    GstSegment segment;         // the input's current segment, for the running time of its buffers
    InputState() { gst_segment_init(&segment, GST_FORMAT_UNDEFINED); }
};

struct VelAudioSwitch {
    GstElement parent;
    GstPad* srcpad;
    // Guarded by the object lock: the inputs in creation order, the active one, the pads created so far.
    std::vector<GstPad*>* inputs;
    GstPad* active;
    unsigned created;
    // The other inputs keep pace with the active one: a buffer of theirs is dropped only once the active input has
    // passed its running time, so that a switch picks up the new stream where the old one was (the streams of a
    // file are decoded in parallel and an unthrottled one would run to its end at once).
    GCond paced;
    GstClockTime
        activeRunningTime;  // end of the last buffer the active input sent; none before the first, after a flush
    bool activeEnded;       // the active input has ended: nothing to wait for
    bool stopping;          // going down to READY: nothing waits
    // Taken around the check "is this input the active one" and the push that follows it, by a streaming thread
    // that believes its input active, and by whoever sends the end of an ended input switched to: once a switch is
    // made, no buffer or event of the old input can follow the new input's first data, and none of the new
    // input's can overtake one of the old (the inputs push from their own threads). Only out-of-band events
    // (flushes) are pushed without it. Not the object lock: pushing may block downstream, and property reads and
    // switch requests must not wait for that.
    GMutex pushLock;
};

struct VelAudioSwitchClass {
    GstElementClass parent_class;
};

enum { PROP_0, PROP_N_PADS, PROP_ACTIVE_PAD };
enum { SIGNAL_COUNT, SIGNAL_STREAM_INFO, SIGNAL_ENABLE, SIGNAL_LAST };
guint switch_signals[SIGNAL_LAST];

GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GType vel_audio_switch_get_type();
#define VEL_AUDIO_SWITCH(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), vel_audio_switch_get_type(), VelAudioSwitch))
G_DEFINE_TYPE(VelAudioSwitch, vel_audio_switch, GST_TYPE_ELEMENT)

InputState* StateOf(GstPad* pad) { return static_cast<InputState*>(gst_pad_get_element_private(pad)); }

bool IsAudio(const GstCaps* caps) {
    if (!caps || gst_caps_is_any(caps) || gst_caps_is_empty(caps)) return false;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i)
        if (!g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, i)), "audio/")) return false;
    return true;
}

// A reference to the active input, taken under the lock, so that nothing is pushed while the lock is held.
GstPad* RefActive(VelAudioSwitch* self) {
    GST_OBJECT_LOCK(self);
    GstPad* pad = self->active ? GST_PAD(gst_object_ref(self->active)) : nullptr;
    GST_OBJECT_UNLOCK(self);
    return pad;
}

// Under the lock: the linked inputs in creation order.
std::vector<GstPad*> StreamsLocked(VelAudioSwitch* self) {
    std::vector<GstPad*> streams;
    for (GstPad* pad : *self->inputs)
        if (gst_pad_is_linked(pad)) streams.push_back(pad);
    return streams;
}

// The sticky events of a newly active input go out again (its own stream start, format and segment), copied out
// first so that no pad lock is held while they travel downstream.
void ResendSticky(VelAudioSwitch* self, GstPad* input) {
    std::vector<GstEvent*> events;
    gst_pad_sticky_events_foreach(
        input,
        [](GstPad*, GstEvent** event, gpointer data) -> gboolean {
            if (GST_EVENT_TYPE(*event) != GST_EVENT_EOS)
                static_cast<std::vector<GstEvent*>*>(data)->push_back(gst_event_ref(*event));
            return TRUE;
        },
        &events);
    for (GstEvent* event : events) gst_pad_push_event(self->srcpad, event);
}

// Is `pad` the active input? When it is and it has just become active, its sticky events go out first (only
// from the streaming thread: `inFlow`).
bool ClaimActive(VelAudioSwitch* self, GstPad* pad, bool inFlow = true) {
    GstPad* active = RefActive(self);
    bool resend = false;
    if (active == pad && inFlow) {
        GST_OBJECT_LOCK(self);
        resend = StateOf(pad)->resendSticky;
        StateOf(pad)->resendSticky = false;
        GST_OBJECT_UNLOCK(self);
    }
    if (active) gst_object_unref(active);
    if (active != pad) return false;
    if (resend) ResendSticky(self, pad);
    return true;
}

// Running time of a buffer's end on its input; none when it has no time or no time segment. Under the lock.
GstClockTime RunningEndLocked(GstPad* pad, GstBuffer* buffer) {
    const GstSegment& seg = StateOf(pad)->segment;
    GstClockTime t = GST_BUFFER_PTS(buffer);
    if (seg.format != GST_FORMAT_TIME || !GST_CLOCK_TIME_IS_VALID(t)) return GST_CLOCK_TIME_NONE;
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) t += GST_BUFFER_DURATION(buffer);
    return gst_segment_to_running_time(&seg, GST_FORMAT_TIME, t);
}

// An inactive input holds its buffer until the active one has got that far (or it becomes active itself).
// Answers whether the input is active now.
bool PaceInactive(VelAudioSwitch* self, GstPad* pad, GstBuffer* buffer) {
    GST_OBJECT_LOCK(self);
    const GstClockTime end = RunningEndLocked(pad, buffer);
    for (;;) {
        if (self->active == pad) break;
        InputState* state = StateOf(pad);
        if (!state || state->flushing || self->stopping || self->activeEnded || !GST_CLOCK_TIME_IS_VALID(end) ||
            !GST_CLOCK_TIME_IS_VALID(self->activeRunningTime) || end <= self->activeRunningTime)
            break;
        g_cond_wait(&self->paced, GST_OBJECT_GET_LOCK(self));
    }
    const bool active = self->active == pad;
    GST_OBJECT_UNLOCK(self);
    return active;
}

GstFlowReturn SinkChain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
    auto* self = VEL_AUDIO_SWITCH(parent);
    if (!PaceInactive(self, pad, buffer)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    g_mutex_lock(&self->pushLock);
    if (!ClaimActive(self, pad)) {
        g_mutex_unlock(&self->pushLock);
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    // The others may go as far as this buffer now, not once it is through: downstream holds the first buffer
    // until playing starts, and the others must not run ahead meanwhile.
    GST_OBJECT_LOCK(self);
    const GstClockTime end = RunningEndLocked(pad, buffer);
    if (GST_CLOCK_TIME_IS_VALID(end) && self->active == pad) {
        self->activeRunningTime = end;
        g_cond_broadcast(&self->paced);
    }
    GST_OBJECT_UNLOCK(self);
    const GstFlowReturn flow = gst_pad_push(self->srcpad, buffer);
    g_mutex_unlock(&self->pushLock);
    return flow;
}

// Wakes every waiting input, after a change of what they wait for. Under the lock.
void WakeLocked(VelAudioSwitch* self) { g_cond_broadcast(&self->paced); }

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    auto* self = VEL_AUDIO_SWITCH(parent);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps;
            gst_event_parse_caps(event, &caps);
            if (!IsAudio(caps)) {
                gst_event_unref(event);
                return FALSE;
            }
            break;
        }
        case GST_EVENT_SEGMENT: {
            const GstSegment* seg;
            gst_event_parse_segment(event, &seg);
            GST_OBJECT_LOCK(self);
            gst_segment_copy_into(seg, &StateOf(pad)->segment);
            GST_OBJECT_UNLOCK(self);
            break;
        }
        case GST_EVENT_EOS:
            GST_OBJECT_LOCK(self);
            StateOf(pad)->eos = true;
            if (self->active == pad) self->activeEnded = true;
            WakeLocked(self);
            GST_OBJECT_UNLOCK(self);
            break;
        case GST_EVENT_FLUSH_START:
            GST_OBJECT_LOCK(self);
            StateOf(pad)->flushing = true;
            WakeLocked(self);
            GST_OBJECT_UNLOCK(self);
            break;
        case GST_EVENT_FLUSH_STOP:
            GST_OBJECT_LOCK(self);
            StateOf(pad)->eos = false;
            StateOf(pad)->flushing = false;
            gst_segment_init(&StateOf(pad)->segment, GST_FORMAT_UNDEFINED);
            if (self->active == pad) {
                self->activeRunningTime = GST_CLOCK_TIME_NONE;
                self->activeEnded = false;
            }
            GST_OBJECT_UNLOCK(self);
            break;
        default: break;
    }
    // Only the active input's events go on; the sticky ones of the others stay stored on their pads until a
    // switch sends them. They go out before the next data, not with a flush, which would drop them again.
    const bool inFlow = GST_EVENT_IS_SERIALIZED(event) && GST_EVENT_TYPE(event) != GST_EVENT_FLUSH_STOP;
    // Out-of-band events (flushes) must get through while a push is blocked downstream: they take no lock.
    if (!inFlow) {
        if (ClaimActive(self, pad, false)) return gst_pad_push_event(self->srcpad, event);
        gst_event_unref(event);
        return TRUE;
    }
    // Data-flow events keep their order with the buffers, as in the chain: an input that does not believe itself
    // active drops the event at once (a sticky one stays stored on its pad and goes out with the stream's next
    // data after a switch); one that does takes the push lock and asks again before it pushes.
    GstPad* active = RefActive(self);
    const bool believesActive = active == pad;
    if (active) gst_object_unref(active);
    if (!believesActive) {
        gst_event_unref(event);
        return TRUE;
    }
    g_mutex_lock(&self->pushLock);
    gboolean result = TRUE;
    if (ClaimActive(self, pad))
        result = gst_pad_push_event(self->srcpad, event);
    else
        gst_event_unref(event);
    g_mutex_unlock(&self->pushLock);
    return result;
}

gboolean SinkQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
    auto* self = VEL_AUDIO_SWITCH(parent);
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_ACCEPT_CAPS: {
            GstCaps* caps;
            gst_query_parse_accept_caps(query, &caps);
            // Only audio; what downstream takes decides the rest (an unlinked output takes any audio).
            gboolean ok = IsAudio(caps);
            if (ok && gst_pad_is_linked(self->srcpad)) ok = gst_pad_peer_query_accept_caps(self->srcpad, caps);
            gst_query_set_accept_caps_result(query, ok);
            return TRUE;
        }
        case GST_QUERY_CAPS:
        case GST_QUERY_ALLOCATION:
            // Every input may become active, so each one negotiates as if it were.
            if (gst_pad_is_linked(self->srcpad)) return gst_pad_peer_query(self->srcpad, query);
            return gst_pad_query_default(pad, parent, query);
        default: return gst_pad_query_default(pad, parent, query);
    }
}

GstIterator* SinkInternalLinks(GstPad*, GstObject* parent) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GST_TYPE_PAD);
    g_value_set_object(&value, VEL_AUDIO_SWITCH(parent)->srcpad);
    GstIterator* it = gst_iterator_new_single(GST_TYPE_PAD, &value);
    g_value_unset(&value);
    return it;
}

// Events from downstream (seeks above all) go to every input, so that all streams stay at the same position.
gboolean SrcEvent(GstPad*, GstObject* parent, GstEvent* event) {
    auto* self = VEL_AUDIO_SWITCH(parent);
    std::vector<GstPad*> inputs;
    GST_OBJECT_LOCK(self);
    for (GstPad* pad : *self->inputs) inputs.push_back(GST_PAD(gst_object_ref(pad)));
    GST_OBJECT_UNLOCK(self);
    gboolean result = FALSE;
    for (GstPad* pad : inputs) {
        result |= gst_pad_push_event(pad, gst_event_ref(event));
        gst_object_unref(pad);
    }
    gst_event_unref(event);
    return result;
}

// Queries from downstream are answered by the active input's upstream.
gboolean SrcQuery(GstPad*, GstObject* parent, GstQuery* query) {
    GstPad* active = RefActive(VEL_AUDIO_SWITCH(parent));
    if (!active) return FALSE;
    gboolean result = gst_pad_peer_query(active, query);
    gst_object_unref(active);
    return result;
}

// Under the push lock: sends the stream of an ended input and its end, when it is still the active input and
// still ended (a flush in between starts it again; its own thread then sends what it has).
void EndEndedInputLocked(VelAudioSwitch* self, GstPad* input) {
    GST_OBJECT_LOCK(self);
    InputState* state = StateOf(input);
    const bool ended = state && self->active == input && state->eos;
    GST_OBJECT_UNLOCK(self);
    if (ended && ClaimActive(self, input)) gst_pad_push_event(self->srcpad, gst_event_new_eos());
}

void EndEndedInput(GstElement* element, gpointer input) {
    auto* self = VEL_AUDIO_SWITCH(element);
    g_mutex_lock(&self->pushLock);
    EndEndedInputLocked(self, GST_PAD(input));
    g_mutex_unlock(&self->pushLock);
}

// Makes `input` (one of the switch's inputs) the active one.
int SwitchTo(VelAudioSwitch* self, GstPad* input) {
    GST_OBJECT_LOCK(self);
    const bool same = self->active == input;
    GST_OBJECT_UNLOCK(self);
    if (same) return VEL_SWITCH_OK;

    // A format that downstream cannot take would stop the output: such a switch is refused and nothing changes.
    GstCaps* caps = gst_pad_get_current_caps(input);
    if (caps) {
        GstCaps* current = gst_pad_get_current_caps(self->srcpad);
        bool ok = (current && gst_caps_is_equal(current, caps)) || !gst_pad_is_linked(self->srcpad) ||
                  gst_pad_peer_query_accept_caps(self->srcpad, caps);
        if (current) gst_caps_unref(current);
        gst_caps_unref(caps);
        if (!ok) {
            GST_INFO_OBJECT(self, "downstream refuses the format of %s", GST_PAD_NAME(input));
            return VEL_SWITCH_REFUSED;
        }
    }

    GST_OBJECT_LOCK(self);
    bool present = false;
    for (GstPad* pad : *self->inputs) present = present || pad == input;
    bool ended = false;
    if (present) {
        self->active = input;
        StateOf(input)->resendSticky = true;
        ended = StateOf(input)->eos;
        self->activeEnded = ended;
        WakeLocked(self);
    }
    GST_OBJECT_UNLOCK(self);
    if (!present) return VEL_SWITCH_INVALID_ARG;
    GST_DEBUG_OBJECT(self, "active input now %s", GST_PAD_NAME(input));
    g_object_notify(G_OBJECT(self), "active-pad");
    // An input that has ended sends nothing more: its stream and its end go out from here, or downstream would
    // wait for ever. They must not overtake a buffer of the old input that is on its way, so they wait for the
    // push lock; when a push holds it (it may block downstream for as long as the pipeline is paused) they go
    // from GStreamer's own thread pool, and the caller is not held up.
    if (ended) {
        if (g_mutex_trylock(&self->pushLock)) {
            EndEndedInputLocked(self, input);
            g_mutex_unlock(&self->pushLock);
        } else {
            gst_element_call_async(GST_ELEMENT(self), EndEndedInput, gst_object_ref(input), gst_object_unref);
        }
    }
    return VEL_SWITCH_OK;
}

gint CountStreams(VelAudioSwitch* self) {
    if (!gst_pad_is_linked(self->srcpad)) return VEL_SWITCH_NOT_CONNECTED;
    GST_OBJECT_LOCK(self);
    const gint n = static_cast<gint>(StreamsLocked(self).size());
    GST_OBJECT_UNLOCK(self);
    return n;
}

GstStructure* StreamInfo(VelAudioSwitch* self, gint stream) {
    if (stream < 0 || !gst_pad_is_linked(self->srcpad)) return nullptr;
    GST_OBJECT_LOCK(self);
    std::vector<GstPad*> streams = StreamsLocked(self);
    if (stream >= static_cast<gint>(streams.size())) {
        GST_OBJECT_UNLOCK(self);
        return nullptr;
    }
    GstPad* pad = GST_PAD(gst_object_ref(streams[stream]));
    const guint flags = pad == self->active ? VEL_SWITCH_EXCLUSIVE : 0;
    GST_OBJECT_UNLOCK(self);

    gchar* name = g_strdup_printf("Audio #%d", stream);
    GstStructure* info = gst_structure_new("vel-stream", "name", G_TYPE_STRING, name, "flags", G_TYPE_UINT, flags,
                                           "group", G_TYPE_INT, 1, "pad", G_TYPE_STRING, GST_PAD_NAME(pad), nullptr);
    g_free(name);
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        gst_structure_set(info, "caps", GST_TYPE_CAPS, caps, nullptr);
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
    return info;
}

gint EnableStream(VelAudioSwitch* self, gint stream, guint flags) {
    if (stream < 0) return VEL_SWITCH_INVALID_ARG;
    if (!gst_pad_is_linked(self->srcpad)) return VEL_SWITCH_NOT_CONNECTED;
    if (flags != VEL_SWITCH_ENABLE) return VEL_SWITCH_NOT_IMPLEMENTED;
    GST_OBJECT_LOCK(self);
    std::vector<GstPad*> streams = StreamsLocked(self);
    GstPad* pad = stream < static_cast<gint>(streams.size()) ? GST_PAD(gst_object_ref(streams[stream])) : nullptr;
    GST_OBJECT_UNLOCK(self);
    if (!pad) return VEL_SWITCH_INVALID_ARG;
    const gint result = SwitchTo(self, pad);
    gst_object_unref(pad);
    return result;
}

GstPad* RequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar*, const GstCaps*) {
    auto* self = VEL_AUDIO_SWITCH(element);
    GST_OBJECT_LOCK(self);
    if (self->inputs->size() >= kMaxInputs) {
        GST_OBJECT_UNLOCK(self);
        GST_WARNING_OBJECT(self, "no more than %d inputs", kMaxInputs);
        return nullptr;
    }
    gchar* name = g_strdup_printf("sink_%u", self->created++);
    GstPad* pad = gst_pad_new_from_template(templ, name);
    g_free(name);
    gst_pad_set_element_private(pad, new InputState);
    gst_pad_set_chain_function(pad, SinkChain);
    gst_pad_set_event_function(pad, SinkEvent);
    gst_pad_set_query_function(pad, SinkQuery);
    gst_pad_set_iterate_internal_links_function(pad, SinkInternalLinks);
    self->inputs->push_back(pad);
    const bool first = !self->active;
    if (first) self->active = pad;
    GST_OBJECT_UNLOCK(self);

    gst_element_add_pad(element, pad);
    // The first input becomes the active one without a notify: playbin asks for pads from a streaming thread
    // while it holds its group lock, and its handler of that notify takes the playbin lock, which a state change
    // on the application thread holds while it waits for the group lock (a deadlock seen on opening a film).
    // Anyone reading "active-pad" afterwards gets this pad.
    return pad;
}

void ReleasePad(GstElement* element, GstPad* pad) {
    auto* self = VEL_AUDIO_SWITCH(element);
    GST_OBJECT_LOCK(self);
    auto& inputs = *self->inputs;
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        if (*it == pad) {
            inputs.erase(it);
            break;
        }
    const bool wasActive = self->active == pad;
    if (wasActive) {
        self->active = inputs.empty() ? nullptr : inputs.front();
        if (self->active) StateOf(self->active)->resendSticky = true;
    }
    StateOf(pad)->flushing = true;
    WakeLocked(self);
    GST_OBJECT_UNLOCK(self);
    // Deactivating waits for the input's streaming thread, which the flag above has let go.
    gst_pad_set_active(pad, FALSE);
    GST_OBJECT_LOCK(self);
    InputState* state = StateOf(pad);
    gst_pad_set_element_private(pad, nullptr);
    GST_OBJECT_UNLOCK(self);
    delete state;
    gst_element_remove_pad(element, pad);
    if (wasActive) g_object_notify(G_OBJECT(self), "active-pad");
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    auto* self = VEL_AUDIO_SWITCH(element);
    GST_OBJECT_LOCK(self);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        for (GstPad* pad : *self->inputs) *StateOf(pad) = InputState{};
        self->activeRunningTime = GST_CLOCK_TIME_NONE;
        self->activeEnded = false;
        self->stopping = false;
    } else if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        // The pads' deactivation waits for their streaming threads: none may be left waiting here.
        self->stopping = true;
        WakeLocked(self);
    }
    GST_OBJECT_UNLOCK(self);
    return GST_ELEMENT_CLASS(vel_audio_switch_parent_class)->change_state(element, transition);
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    auto* self = VEL_AUDIO_SWITCH(object);
    if (id != PROP_ACTIVE_PAD) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    auto* pad = static_cast<GstPad*>(g_value_get_object(value));
    if (!pad || GST_OBJECT_PARENT(pad) != GST_OBJECT(self) || GST_PAD_DIRECTION(pad) != GST_PAD_SINK) return;
    if (SwitchTo(self, pad) != VEL_SWITCH_OK) GST_WARNING_OBJECT(self, "switch to %s refused", GST_PAD_NAME(pad));
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    auto* self = VEL_AUDIO_SWITCH(object);
    switch (id) {
        case PROP_N_PADS:
            GST_OBJECT_LOCK(self);
            g_value_set_uint(value, static_cast<guint>(self->inputs->size()));
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_ACTIVE_PAD: g_value_take_object(value, RefActive(self)); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void Finalize(GObject* object) {
    for (GstPad* pad : *VEL_AUDIO_SWITCH(object)->inputs) delete StateOf(pad);
    delete VEL_AUDIO_SWITCH(object)->inputs;
    g_cond_clear(&VEL_AUDIO_SWITCH(object)->paced);
    g_mutex_clear(&VEL_AUDIO_SWITCH(object)->pushLock);
    G_OBJECT_CLASS(vel_audio_switch_parent_class)->finalize(object);
}

void vel_audio_switch_class_init(VelAudioSwitchClass* klass) {
    auto* gobject_class = G_OBJECT_CLASS(klass);
    auto* element_class = GST_ELEMENT_CLASS(klass);
    gobject_class->set_property = SetProperty;
    gobject_class->get_property = GetProperty;
    gobject_class->finalize = Finalize;

    g_object_class_install_property(
        gobject_class, PROP_N_PADS,
        g_param_spec_uint("n-pads", "Number of inputs", "The number of inputs", 0, kMaxInputs, 0,
                          static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_ACTIVE_PAD,
        g_param_spec_object("active-pad", "Active input", "The input whose data is passed on", GST_TYPE_PAD,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    const auto action = static_cast<GSignalFlags>(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION);
    switch_signals[SIGNAL_COUNT] = g_signal_new_class_handler(
        "count", G_TYPE_FROM_CLASS(klass), action, G_CALLBACK(CountStreams), nullptr, nullptr, nullptr, G_TYPE_INT, 0);
    switch_signals[SIGNAL_STREAM_INFO] =
        g_signal_new_class_handler("stream-info", G_TYPE_FROM_CLASS(klass), action, G_CALLBACK(StreamInfo), nullptr,
                                   nullptr, nullptr, GST_TYPE_STRUCTURE, 1, G_TYPE_INT);
    switch_signals[SIGNAL_ENABLE] =
        g_signal_new_class_handler("enable", G_TYPE_FROM_CLASS(klass), action, G_CALLBACK(EnableStream), nullptr,
                                   nullptr, nullptr, G_TYPE_INT, 2, G_TYPE_INT, G_TYPE_UINT);

    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Vel AudioSwitch", "Generic/Audio",
                                          "Passes one of several audio streams on", "Calvetta");
    element_class->request_new_pad = RequestNewPad;
    element_class->release_pad = ReleasePad;
    element_class->change_state = ChangeState;
}

void vel_audio_switch_init(VelAudioSwitch* self) {
    self->inputs = new std::vector<GstPad*>;
    self->active = nullptr;
    self->created = 0;
    g_cond_init(&self->paced);
    g_mutex_init(&self->pushLock);
    self->activeRunningTime = GST_CLOCK_TIME_NONE;
    self->activeEnded = false;
    self->stopping = false;
    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->srcpad, SrcEvent);
    gst_pad_set_query_function(self->srcpad, SrcQuery);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
}

gboolean PluginInit(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(vel_switch_debug, "velaudioswitch", 0, "Vel AudioSwitch");
    // Rank none: only a pipeline that asks for it by name (playbin's audio-stream-combiner) gets it.
    return gst_element_register(plugin, "velaudioswitch", GST_RANK_NONE, vel_audio_switch_get_type());
}

}  // namespace

#define PACKAGE "calvetta"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, velfilter, "Calvetta's audio stream switch", PluginInit, "2.50",
                  "Proprietary", "Calvetta", "https://calvetta.invalid")
