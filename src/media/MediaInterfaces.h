// What the player and the caption overlay need from the rest of the program, as small interfaces.
#pragma once

#include <QString>

// Playback settings the player reads when it needs them; the values below are the program's defaults.
struct TMediaSettings {
    int LogLevel = 1;                                  // LOG_LEVEL
    int SyncTimer = 50;                                // SYNC_TIMER, ms between follower ticks
    int SyncMargin = 120;                              // SYNC_MARGIN, look-ahead of the follower in ms
    int MoveInterval = 5000;                           // MOVE_INTERVAL, ms of one F4/F5 jump
    int AspectRatio = 0;                               // ASPECT_RATIO: 1 stretched, anything else letter box
    bool CaptionViewPosTop = false;                    // CAPTION_VIEW_POS read as a flag
    int CaptionViewPos = 0;                            // CAPTION_VIEW_POS read as a number
    int UseAlterWindow = 0;                            // USE_ALTER_WINDOW: 1 = the fixed caption window
    int AlterWindowHeight = 90;                        // ALTER_WINDOW_HEIGHT, pixels
    QString OutlineColor = QStringLiteral("#0F0F0F");  // OUTLINE_COLOR, colour text
    int Volume = 100;                                  // VOLUME, 0..100
    bool DivXG400Load = false;                         // DivXG400LOAD
    bool FfdshowVideoLoad = false;                     // FFDSHOW_V_LOAD
    bool FfdshowAudioLoad = false;                     // FFDSHOW_A_LOAD
    bool VelSwitchLoad = true;                         // VELSWITCH_LOAD
    bool ForceLoading = false;                         // FORCE_LOADING
    QString MovieFolder;                               // MOVIE_FOLDER
};

// Where the player's log lines go; the caller has already checked the level.
class IMediaLog {
public:
    virtual ~IMediaLog() = default;
    virtual int LogLevel() const = 0;
    virtual void WriteLog(const QString& line) = 0;
};

// The document lock: many readers or one writer; a writer may also read (re-entrant on its thread).
class IDocumentLock {
public:
    virtual ~IDocumentLock() = default;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
};

// The caption of a playback time, asked under the read lock on the GUI thread.
class ICaptionSource {
public:
    virtual ~ICaptionSource() = default;
    // True once a document has been loaded into the source.
    virtual bool Filled() const = 0;
    // True when the caption to show at CurrSync (ms) changed; sText is then its overlay markup (empty =
    // clear) and RealSync the start of the caption now shown. The caller keeps RealSync between calls.
    virtual bool FindSyncStripText(int CurrSync, int LangIndex, QString& sText, int& RealSync) = 0;
    // Numbers of the caption found last (1-based, 0 = none): text captions counted, sync nodes counted.
    virtual int CaptionNum() const = 0;
    virtual int SyncNum() const = 0;
};

// What opening and closing media ask of the main window.
class IMediaHost {
public:
    virtual ~IMediaHost() = default;
    virtual TMediaSettings MediaSettings() const = 0;
    virtual void StoreForceLoading() = 0;                      // FORCE_LOADING := "1"
    virtual void StoreMovieFolder(const QString& folder) = 0;  // MOVIE_FOLDER
    // Any unsaved change in the document or its views.
    virtual bool DocumentModified() const = 0;
    virtual QString DocumentFileName() const = 0;
    virtual bool FindCompanionSubtitle(const QString& mediaFile, QString& subtitleFile) const = 0;
    virtual void SmiOpen(const QString& fileName) = 0;
    // Index of the language box, -1 when nothing is chosen.
    virtual int LanguageIndex() const = 0;
    // Status bar panel 0 (file names) must be written again; panel 4 shows the rate text.
    virtual void StatusBarCaptionChange() = 0;
    virtual void ShowRateStatus(const QString& text) = 0;
    // The filter list of the playback graph (filled after an open, emptied on close).
    virtual void RebuildFilterList() = 0;
    virtual void ClearFilterList() = 0;
    // Media description for the log after an open (empty when not available).
    virtual QString MediaDescription(const QString& fileName) const = 0;
    // The picture-size items set the width of the column that holds the video.
    virtual void SetVideoColumnWidth(int width) = 0;
};
