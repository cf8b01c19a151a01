// The audio switch element `velaudioswitch` of the plug-in library libgstvelfilter.so: up to ten audio inputs
// (request pads "sink_%u"), one output, and exactly one input, the active one, passed on. It serves as playbin's
// "audio-stream-combiner" and offers the stream list and the switch to the audio menu.
//
// Stream selection, all on the element (streams are the linked inputs in creation order, numbered from 0):
//   property "active-pad" (GstPad, read/write)  the active input; a write goes through the same checks as "enable"
//   property "n-pads" (guint, read)              the number of inputs
//   action signal "count" () -> gint             the number of streams, or VEL_SWITCH_NOT_CONNECTED
//   action signal "stream-info" (gint) -> GstStructure*  "vel-stream": name ("Audio #n"), flags (guint: 2 for the
//                                                active stream, 0 otherwise), group (gint 1), caps (GstCaps, may be
//                                                absent), pad (gchararray); NULL for a stream outside the list or
//                                                an unlinked output
//   action signal "enable" (gint stream, guint flags) -> gint  makes the stream active; a VelSwitchResult
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum VelSwitchResult {
    VEL_SWITCH_OK = 0,
    VEL_SWITCH_NOT_CONNECTED = -1,    // the output is not linked
    VEL_SWITCH_INVALID_ARG = -2,      // no such stream
    VEL_SWITCH_NOT_IMPLEMENTED = -3,  // flags other than VEL_SWITCH_ENABLE
    VEL_SWITCH_REFUSED = -4,          // downstream does not accept the new stream's format; nothing changed
};

// Flags of "enable" and "stream-info".
enum { VEL_SWITCH_ENABLE = 1, VEL_SWITCH_EXCLUSIVE = 2 };

// Installing the library where GStreamer finds it without GST_PLUGIN_PATH: the user plug-in folder
// ($XDG_DATA_HOME or ~/.local/share, then gstreamer-1.0/plugins). The copy replaces an older one atomically.
// Both answer 0 or a negative errno; removing a library that is not installed counts as success.
// Entry points of libgstvelfilter.so, looked up with dlsym.
int vel_filter_register_server(void);
int vel_filter_unregister_server(void);

#ifdef __cplusplus
}
#endif
