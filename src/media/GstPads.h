// Linking a decodebin's new pad to the first element of a branch of our own.
#pragma once

#include <gst/gst.h>

// Links Pad to Target's sink pad when the pad carries raw media of Kind ("video/x-raw", "audio/x-raw") and the
// sink pad is still free: the first stream of that kind goes to the branch, later ones stay unlinked. True when
// linked now. Header only: the shot scanner is also built as a module of its own.
inline bool LinkFirstRawPad(GstPad* pad, GstElement* target, const char* kind) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool wanted = caps && gst_caps_get_size(caps) > 0 &&
                        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), kind);
    if (caps) gst_caps_unref(caps);
    if (!wanted) return false;
    GstPad* sink = gst_element_get_static_pad(target, "sink");
    const bool linked = !gst_pad_is_linked(sink) && gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    return linked;
}
