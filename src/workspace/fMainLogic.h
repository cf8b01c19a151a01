// The main window's rules that need no widgets: modified tracker, file kinds, companion subtitles,
// header label, status texts and the housekeeping timer's counter.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

enum class TModifiedOf : uint8_t { moSAMI, moEdit, moList };
using TModifiedOfs = uint8_t;  // bit 1 << TModifiedOf
constexpr TModifiedOfs ModifiedBit(TModifiedOf m) { return static_cast<TModifiedOfs>(1u << static_cast<int>(m)); }
constexpr TModifiedOfs moAll = 7;

// Which parts of the work are unsaved: the document itself, the text view, the sync list.
class TMyModified {
public:
    bool ModifiedSAMI() const { return fFlags & ModifiedBit(TModifiedOf::moSAMI); }
    bool ModifiedEdit() const { return fFlags & ModifiedBit(TModifiedOf::moEdit); }
    bool ModifiedList() const { return fFlags & ModifiedBit(TModifiedOf::moList); }
    void SetModified(TModifiedOf of, bool value) {
        fFlags = value ? (fFlags | ModifiedBit(of)) : (fFlags & ~ModifiedBit(of));
    }
    // True when any flag of the set is up.
    bool GetModified(TModifiedOfs ofs = moAll) const { return (fFlags & ofs) != 0; }
    void Clear() { fFlags = 0; }

private:
    TModifiedOfs fFlags = 0;
};

// ".avi", ".mkv", ".mp4", ".wmv", ".asf", ".mpg", ".vob", ".rm", ".qt", ".ts", any case; ext with its dot.
bool IsMovieExtension(const QString& ext);
// ".smi" or ".sami", any case.
bool IsSubtitleExtension(const QString& ext);
// The extension of a path with its dot ("" when none).
QString FileExtension(const QString& path);
// The candidate subtitle files next to a media file, in the order they are tried.
QStringList CompanionSubtitleCandidates(const QString& mediaPath);
// The first candidate that exists; false when none does.
bool FindCompanionSubtitle(const QString& mediaPath, QString& subtitlePath);

// True when the first header line holding more than blanks and tabs starts with "<SAMI>" (any case).
bool HeaderHasSAMI(const QStringList& headerLines);

// Status panel 0: "[영상: name]" and, with both files open, "  [자막: name]"; names without folders.
QString MediaStatusText(const QString& movieFileName, const QString& smiFileName);
// The main window's caption: the document's file name and folder in front of the program's caption, so that where
// a save goes is always in sight; the program's caption alone for a document without a file.
QString DocumentCaption(const QString& programCaption, const QString& smiFileName);
// Status panel 2: "줄: line, 열: column" (1-based) in the text view, "줄: row" in the list.
QString CaretStatusText(int line, int column);
QString RowStatusText(int row);
// Status panel 3.
QString LinesStatusText(int lines);
// Width of status panel 0 for a window this wide; the other four are 80, 120, 80, 80.
int FirstStatusPanelWidth(int windowWidth);

// One 500 ms tick of the housekeeping counter; its lowest bit is the auto-scroll switch.
struct TTickResult {
    bool AutoScroll = false;  // run the move-to-video-position command
    bool AutoSave = false;    // run the automatic save
};
TTickResult HousekeepingTick(int32_t& counter, bool autoSave, int32_t autoSaveSeconds);

// The left column's width and the list text box's height from W_SPLIT1 / W_SPLIT2.
int LeftColumnWidth(int split1);
int ListTextHeight(int split2);
