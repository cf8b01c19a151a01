// The elements of the playback pipeline as the video menu lists them: rebuilt from the finished pipeline after an
// open, emptied on close. It also tells whether there is a picture and its size, and whether sound is rendered.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

typedef struct _GstElement GstElement;

struct TFilterEntry {
    QString Name;                   // the element's own name, a path reduced to its file name
    QString Factory;                // the factory's name, empty for an element made without one
    GstElement* Element = nullptr;  // a reference of the list's own, or null (nothing to show properties of)
};

class TFilterList {
public:
    TFilterList() = default;
    TFilterList(const TFilterList&) = delete;
    TFilterList& operator=(const TFilterList&) = delete;
    ~TFilterList() { Clear(); }

    // Drops every entry and forgets what was found.
    void Clear();
    // Walks the pipeline's elements (nested bins included, in the bin's order) when the list has not been built
    // since the last Clear. `log` receives "ConnectedFilter: " lines.
    void Reconstruct(GstElement* pipeline, const std::function<void(const QString&)>& log = {});

    int Count() const { return int(fEntries.size()); }
    const TFilterEntry& Entry(int index) const { return fEntries.at(size_t(index)); }
    QStringList Names() const;

    bool Checked() const { return fChecked; }
    bool HaveAudioRenderer() const { return fHaveAudioRenderer; }
    bool ExistsVideo() const { return fExistsVideo; }
    QSize VideoSize() const { return fVideoSize; }

private:
    std::vector<TFilterEntry> fEntries;
    bool fChecked = false;
    bool fHaveAudioRenderer = false;
    bool fExistsVideo = false;
    QSize fVideoSize;
};

// The name an element is listed under: a name that holds a path becomes the file name; an empty name becomes
// the factory's long name.
QString FilterDisplayName(const QString& elementName, const QString& longName);

// Element factories the player keeps out of auto-plugging (their rank set to NONE before a pipeline is built),
// by factory or long name prefix. DivXG400 names the setting that also keeps the subtitle renderers out.
bool RefusedElement(const QString& factoryName, const QString& longName, bool divXG400Load);
// Sets the rank of every refused factory of the registry to NONE; `log` receives one "FilterSelect: " line each.
// Returns the number of factories refused.
int RefuseElements(bool divXG400Load, const std::function<void(const QString&)>& log = {});
