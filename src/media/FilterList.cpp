/*
 * Builds the list of a playback pipeline's elements by walking the pipeline bin and every nested
 * bin, holding one reference of its own per element. While walking it reads each element's pads to
 * learn whether video is present, its size, and whether sound is rendered. Reconstruct works once,
 * then does nothing until Clear, which drops the references and the findings. The free functions
 * choose the name an element is listed under and set to NONE the rank of registry factories
 * matched by name prefix.
 */
#include "media/FilterList.h"

#include <gst/gst.h>

#include <QFileInfo>

// Every entry owns one reference taken in Reconstruct, so each is released here. Resetting
// fChecked lets the next Reconstruct rebuild the list.
void TFilterList::Clear() {
    for (TFilterEntry& e : fEntries)
        if (e.Element) gst_object_unref(e.Element);
    fEntries.clear();
    fChecked = false;
    fHaveAudioRenderer = false;
    fExistsVideo = false;
    fVideoSize = QSize();
}

QStringList TFilterList::Names() const {
    QStringList names;
    for (const TFilterEntry& e : fEntries) names << e.Name;
    return names;
}

namespace {

// What one element's pads show: its count of source pads, whether any sink pad negotiated audio or
// video, and the last nonzero video size found.
struct TPadSurvey {
    int Outputs = 0;
    bool AudioInput = false;
    bool VideoInput = false;
    QSize VideoSize;
};

// The object lock keeps the pad list from changing while it is walked. Only sink pads with current
// caps count: a pad not yet negotiated is skipped. Only the first structure of the caps is read.
TPadSurvey SurveyPads(GstElement* element) {
    TPadSurvey survey;
    GST_OBJECT_LOCK(element);
    for (GList* l = element->pads; l; l = l->next) {
        GstPad* pad = GST_PAD(l->data);
        if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) {
            ++survey.Outputs;
            continue;
        }
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps) continue;
        if (gst_caps_get_size(caps) > 0) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            const char* media = gst_structure_get_name(s);
            if (g_str_has_prefix(media, "audio/")) survey.AudioInput = true;
            if (g_str_has_prefix(media, "video/")) {
                survey.VideoInput = true;
                gint w = 0, h = 0;
                // A size is kept only when both width and height are read and nonzero. For
                // example, 1920 by 1080 gives QSize(1920, 1080). A later video pad of the same
                // element overwrites an earlier one.
                if (gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h) && w && h)
                    survey.VideoSize = QSize(qAbs(w), qAbs(h));
            }
        }
        // gst_pad_get_current_caps returned a reference of our own.
        gst_caps_unref(caps);
    }
    GST_OBJECT_UNLOCK(element);
    return survey;
}

}  // namespace

void TFilterList::Reconstruct(GstElement* pipeline, const std::function<void(const QString&)>& log) {
    // Once built, the list stays as it is until Clear, even when called again with another
    // pipeline.
    if (fChecked) return;
    Clear();
    if (!pipeline) return;
    // The bin itself heads the list: it is the element the menu's user knows as the player.
    std::vector<GstElement*> elements{GST_ELEMENT(gst_object_ref(pipeline))};
    if (GST_IS_BIN(pipeline)) {
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        bool done = false;
        while (!done) {
            switch (gst_iterator_next(it, &item)) {
                case GST_ITERATOR_OK:
                    elements.push_back(GST_ELEMENT(gst_object_ref(g_value_get_object(&item))));
                    g_value_reset(&item);
                    break;
                // The bin changed during the walk. Every child gathered so far is unreferenced and
                // dropped, keeping only index 0 (the pipeline), and the walk starts over so no
                // element is listed twice.
                case GST_ITERATOR_RESYNC:
                    for (size_t i = 1; i < elements.size(); ++i) gst_object_unref(elements[i]);
                    elements.resize(1);
                    gst_iterator_resync(it);
                    break;
                // DONE and ERROR both end the walk with whatever was gathered.
                default: done = true; break;
            }
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    for (GstElement* element : elements) {
        TFilterEntry entry;
        entry.Element = element;
        GstElementFactory* factory = gst_element_get_factory(element);
        QString longName;
        if (factory) {
            entry.Factory = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
            longName = QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
        }
        gchar* name = gst_object_get_name(GST_OBJECT(element));
        // For example, an element named "/media/clip.avi" is listed as "clip.avi", and an unnamed
        // one under its factory's long name.
        entry.Name = FilterDisplayName(QString::fromUtf8(name), longName);
        g_free(name);

        const TPadSurvey survey = SurveyPads(element);
        // Bins are left out, so only real elements decide. When several elements take sized video,
        // the last one walked sets fVideoSize.
        if (survey.VideoInput && !survey.VideoSize.isEmpty() && !GST_IS_BIN(element)) {
            fExistsVideo = true;
            fVideoSize = survey.VideoSize;
        }
        // An element with no source pads that takes audio is where the sound ends, so it counts as
        // the renderer.
        if (survey.Outputs == 0 && survey.AudioInput && !GST_IS_BIN(element)) fHaveAudioRenderer = true;
        if (log) log(QStringLiteral("ConnectedFilter: ") + entry.Name);
        fEntries.push_back(entry);
    }
    // Set even when the walk found only the pipeline itself.
    fChecked = true;
}

// For example, "a/b/c.mp4" becomes "c.mp4". A name without '/' is kept whole.
QString FilterDisplayName(const QString& elementName, const QString& longName) {
    if (elementName.isEmpty()) return longName;
    if (elementName.contains(QLatin1Char('/'))) return QFileInfo(elementName).fileName();
    return elementName;
}

// Both names are tested. A "DivXG400Force" prefix is always refused; a "DirectVobSub" prefix is
// refused only when divXG400Load is set.
bool RefusedElement(const QString& factoryName, const QString& longName, bool divXG400Load) {
    for (const QString& n : {factoryName, longName}) {
        if (n.startsWith(QLatin1String("DivXG400Force"))) return true;
        if (divXG400Load && n.startsWith(QLatin1String("DirectVobSub"))) return true;
    }
    return false;
}

int RefuseElements(bool divXG400Load, const std::function<void(const QString&)>& log) {
    // Before gst_init there is no registry to change, so nothing is refused.
    if (!gst_is_initialized()) return 0;
    int refused = 0;
    GList* features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList* l = features; l; l = l->next) {
        auto* factory = GST_ELEMENT_FACTORY(l->data);
        const QString name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
        const QString longName =
            QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
        if (!RefusedElement(name, longName, divXG400Load)) continue;
        // Only a rank not yet NONE is lowered and logged. A factory already at NONE is still
        // counted.
        if (gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)) != GST_RANK_NONE) {
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
            if (log) log(QStringLiteral("FilterSelect: ") + name + QStringLiteral(" (False) ") + longName);
        }
        ++refused;
    }
    // Frees the list and the factory references it holds.
    gst_plugin_feature_list_free(features);
    return refused;
}
