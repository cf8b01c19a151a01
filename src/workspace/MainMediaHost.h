// TFormMainMedia: the main window's playback part: the media panel in the left column, the player control, and
// what the player asks of the window, the document, its lock, the settings and the log.
#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "media/MediaInterfaces.h"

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

    // Caption look-ups made by the follower so far (the window's diagnostics and tests watch it).
    int CaptionLookups() const { return fLookups.load(); }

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
    void RebuildFilterList() override {}  // the filter list is not part of this build yet
    void ClearFilterList() override {}
    QString MediaDescription(const QString&) const override { return QString(); }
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
};
