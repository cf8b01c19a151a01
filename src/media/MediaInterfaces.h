// What the player and the caption overlay need from the rest of the program, as small interfaces.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

class TIniStore;

// Playback settings the player reads when it needs them. The settings table (app/Settings.h) owns the keys and
// the defaults; a default-made value holds the table's defaults.
struct TMediaSettings {
    TMediaSettings();
    // The stored values, the table's defaults where the store has none.
    static TMediaSettings Read(const TIniStore& ini);

    int LogLevel;            // LOG_LEVEL
    int SyncTimer;           // SYNC_TIMER, ms between follower ticks
    int SyncMargin;          // SYNC_MARGIN, look-ahead of the follower in ms
    int MoveInterval;        // MOVE_INTERVAL, ms of one F4/F5 jump
    int JumpKeyTolerance;    // JUMP_KEY_TOLERANCE, ms a jump may land from its target on a key frame
    int AspectRatio;         // ASPECT_RATIO: 1 stretched, anything else letter box
    bool CaptionViewPosTop;  // CAPTION_VIEW_POS read as a flag
    int CaptionViewPos;      // CAPTION_VIEW_POS read as a number
    int UseAlterWindow;      // USE_ALTER_WINDOW: 1 = the fixed caption window
    int AlterWindowHeight;   // ALTER_WINDOW_HEIGHT, pixels
    QString OutlineColor;    // OUTLINE_COLOR, colour text
    bool CaptionScale;       // CAPTION_SCALE: the caption scales with the picture
    int Volume;              // VOLUME, 0..100
    bool DivXG400Load;       // DivXG400LOAD
    bool FfdshowVideoLoad;   // FFDSHOW_V_LOAD
    bool FfdshowAudioLoad;   // FFDSHOW_A_LOAD
    bool VelSwitchLoad;      // VELSWITCH_LOAD
    bool ForceLoading;       // FORCE_LOADING
    QString MovieFolder;     // MOVIE_FOLDER
};

// Where the player's log lines go; the caller has already checked the level.
class IMediaLog {
public:
    virtual ~IMediaLog() = default;
    virtual int LogLevel() const = 0;
    virtual void WriteLog(const QString& line) = 0;
};

// The document is touched on the GUI thread only; pacing and booking threads post their work there. Debug builds
// check the rule where the media side reaches the document.
inline void AssertOnGuiThread() {
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "document", "touched off the GUI thread");
}

// The caption of a playback time, asked on the GUI thread.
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
