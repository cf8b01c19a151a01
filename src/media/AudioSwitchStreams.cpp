/*
 * Connects the program's audio menu to the audio switch element. It puts the switch's plug-in
 * folder on GStreamer's search path before the one-time init, lists the element's streams through
 * its action signals, and names each stream from its track's tags. It also switches streams by
 * menu item. Menu items and stream indexes differ by one, and each conversion goes through
 * AudioMenuItemOfStream and AudioStreamOfMenuItem. A listing that cannot fill the menu comes back
 * as -1 with an empty list and an active index of -1.
 */
#include "media/AudioSwitchStreams.h"

#include <gst/gst.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "plugins/audioswitch/VelAudioSwitch.h"

QString SwitchPluginFolder(const QString& programFolder) { return QDir(programFolder).filePath("gst-plugins"); }

void AddSwitchPluginPath(const QString& programFolder) {
    const QByteArray folder = QFile::encodeName(SwitchPluginFolder(programFolder));
    QByteArray path = qgetenv("GST_PLUGIN_PATH");
    // Compares whole ':'-separated entries, so a second call adds nothing. A new folder goes in
    // front: "/opt/x" with "/usr/lib" already set gives "/opt/x:/usr/lib".
    if (path.split(':').contains(folder)) return;
    qputenv("GST_PLUGIN_PATH", path.isEmpty() ? folder : folder + ':' + path);
}

void EnsureGstInit() {
    // Later calls return at once. The plug-in folder is added only when a Qt application object
    // exists to name its executable's folder.
    if (gst_is_initialized()) return;
    // The audio switch lives in the program folder's own plug-in folder; the registry must see it at init.
    if (QCoreApplication::instance()) AddSwitchPluginPath(QCoreApplication::applicationDirPath());
    gst_init(nullptr, nullptr);
}

int GetSwitchAudioStreams(GstElement* audioSwitch, QStringList& names, int& active) {
    names.clear();
    active = -1;
    if (!audioSwitch) return -1;
    // count keeps this start value if the signal writes nothing. Any count below 2 ends the
    // listing with no names.
    gint count = VEL_SWITCH_NOT_CONNECTED;
    g_signal_emit_by_name(audioSwitch, "count", &count);
    if (count < 2) return -1;
    for (gint i = 0; i < count; ++i) {
        GstStructure* info = nullptr;
        g_signal_emit_by_name(audioSwitch, "stream-info", i, &info);
        // A stream whose info cannot be had gets no name, so later names shift down one place; the
        // checks after the loop still demand two names and an active one.
        if (!info) continue;
        guint flags = 0;
        gst_structure_get_uint(info, "flags", &flags);
        // active records the position this stream's name is about to take in names, not the
        // element's index i.
        if (flags == VEL_SWITCH_ENABLE || flags == VEL_SWITCH_EXCLUSIVE) active = names.size();
        QString language, title;
        if (const gchar* padName = gst_structure_get_string(info, "pad")) {
            if (GstPad* pad = gst_element_get_static_pad(audioSwitch, padName)) {
                TrackTagsOfPad(pad, language, title);
                gst_object_unref(pad);
            }
        }
        names << AudioStreamName(language, title);
        gst_structure_free(info);
    }
    // Skipped streams can leave fewer than two names, and a listing with no enabled stream has
    // nothing to mark; both clear the outputs.
    if (names.size() < 2 || active < 0) {
        names.clear();
        active = -1;
        return -1;
    }
    return names.size();
}

// Stream 0 is item 1 and item 3 is stream 2; negative streams and items below 1 map to -1.
int AudioMenuItemOfStream(int stream) { return stream >= 0 ? stream + 1 : -1; }
int AudioStreamOfMenuItem(int item) { return item >= 1 ? item - 1 : -1; }

QString AudioMenuCaption(int stream, const QString& name) {
    return QString::number(AudioMenuItemOfStream(stream)) + QStringLiteral(": ") + name;
}

QString AudioStreamName(const QString& language, const QString& title) {
    QStringList parts;
    // Both parts are trimmed and the language comes first in brackets, so ("ko ", "") gives
    // "[ko]".
    if (!language.trimmed().isEmpty()) parts << QLatin1Char('[') + language.trimmed() + QLatin1Char(']');
    if (!title.trimmed().isEmpty()) parts << title.trimmed();
    return parts.isEmpty() ? QStringLiteral("Audio") : parts.join(QLatin1Char(' '));
}

void TrackTagsOfPad(GstPad* pad, QString& language, QString& title) {
    language.clear();
    title.clear();
    if (!pad) return;
    for (guint i = 0;; ++i) {
        // Sticky tag events are indexed from 0, and the loop ends at the first index with no
        // event.
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_TAG, i);
        if (!event) break;
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        // Only stream-scoped lists are read. The first list to give a language or a title keeps
        // it, and a language code is tried before a language name.
        if (tags && gst_tag_list_get_scope(tags) == GST_TAG_SCOPE_STREAM) {
            gchar* text = nullptr;
            if (language.isEmpty() && (gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &text) ||
                                       gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_NAME, &text))) {
                language = QString::fromUtf8(text);
                g_free(text);
                text = nullptr;
            }
            if (title.isEmpty() && gst_tag_list_get_string(tags, GST_TAG_TITLE, &text)) {
                title = QString::fromUtf8(text);
                g_free(text);
            }
        }
        gst_event_unref(event);
    }
}

bool SetSwitchAudioStream(GstElement* audioSwitch, int item) {
    const int stream = AudioStreamOfMenuItem(item);
    if (!audioSwitch || stream < 0) return false;
    // result starts as a failure code, so a signal that writes nothing makes the call report
    // false.
    gint result = VEL_SWITCH_INVALID_ARG;
    g_signal_emit_by_name(audioSwitch, "enable", stream, guint(VEL_SWITCH_ENABLE), &result);
    return result == VEL_SWITCH_OK;
}
