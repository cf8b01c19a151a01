// TFormMainMedia: the main window's playback part: the media panel in the left column, the player control, and
// what the player asks of the window, the document, its lock, the settings and the log.
#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "media/FilterList.h"
#include "media/MediaInterfaces.h"

class QMenu;
class TFormMain;
class TMediaPanel;
class TPlayerControl;
class TSAMIFile;

class TFormMainMedia : public IMediaHost, public IMediaLog, public ICaptionSource {
public:
    // Builds the panel into the window's left column (in place of the stand-in video area) and the player.
    explicit TFormMainMedia(TFormMain* form);
    ~TFormMainMedia() override;

    TMediaPanel* Panel() const { return fPanel; }
    TPlayerControl& Player() { return *fPlayer; }

    // Window creation: the playback commands into the registry, the play tool bar, the video's menu, the
    // player's own settings.
    void Init();
    void Show();
    // Window close, with the document write lock already taken.
    void Shutdown();
    // The document was rebuilt: the overlay takes its caption font, alignment and margins, drops the caption
    // of the old document and lets the follower find the caption of the position in the new one.
    void DocumentChanged();

    // The elements of the open media's pipeline, as the filter submenu lists them.
    const TFilterList& FilterList() const { return fFilters; }
    // The video's context menu, and its two submenus (rebuilt each time the menu opens).
    QMenu* VideoMenu() const { return fVideoMenu; }
    QMenu* FilterMenu() const { return fFilterMenu; }
    QMenu* AudioMenu() const { return fAudioMenu; }
    // Fills the filter and audio submenus from the list and the player, as the menu does when it opens.
    void UpdateVideoMenu();
    // The filter submenu's item `index`: the element's property page, or the message that it has none.
    void ShowFilterProperties(int index);
    // The media information item: the report window of the open media (nothing without media).
    void ShowMediaInformation();

    // Caption look-ups made by the follower so far (the window's diagnostics and tests watch it).
    int CaptionLookups() const { return fLookups.load(); }
    // Of those, the ones made off the GUI thread (the document is not safe there): always 0 when all is well.
    int CaptionLookupsOffGuiThread() const { return fLookupsOffGui.load(); }

    // --- IMediaHost ---
    TMediaSettings MediaSettings() const override;
    void StoreForceLoading() override;
    void StoreMovieFolder(const QString& folder) override;
    bool DocumentModified() const override;
    QString DocumentFileName() const override;
    bool FindCompanionSubtitle(const QString& mediaFile, QString& subtitleFile) const override;
    void SmiOpen(const QString& fileName) override;
    int LanguageIndex() const override;
    void StatusBarCaptionChange() override;
    void ShowRateStatus(const QString& text) override;
    void RebuildFilterList() override;
    void ClearFilterList() override;
    QString MediaDescription(const QString& fileName) const override;
    void SetVideoColumnWidth(int width) override;

    // --- IMediaLog ---
    int LogLevel() const override;
    void WriteLog(const QString& line) override;

    // --- ICaptionSource ---
    bool Filled() const override;
    bool FindSyncStripText(int CurrSync, int LangIndex, QString& sText, int& RealSync) override;
    int CaptionNum() const override;
    int SyncNum() const override;

private:
    void InstallPanel();
    void RegisterCommands();
    void BuildVideoMenu();

    TFormMain* fForm;
    TSAMIFile& fDocument;
    TMediaPanel* fPanel = nullptr;  // owned by the window's widgets
    std::unique_ptr<TPlayerControl> fPlayer;
    std::atomic<int> fLookups{0};
    std::atomic<int> fLookupsOffGui{0};
    TFilterList fFilters;
    QMenu* fVideoMenu = nullptr;
    QMenu* fFilterMenu = nullptr;
    QMenu* fAudioMenu = nullptr;
};
