// Combining and dividing SAMI documents: appending a second file, merging a one-language file in time
// order, one file per language class, two files divided at a sync value; and the SubRip file built from
// the times of one file and the texts of a plain text file.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "document/TextFile.h"

class TSAMIFile;

// The line that separates the two bodies of an appending merge.
extern const QString kAppendMergeSeparator;

// Appends the body of the file FilePath2 to the document and reloads it with no load options. False,
// the document untouched, when the file does not exist. Raises EFileError for a file that cannot be
// read, EConvertError for one whose sync values do not fit (the document untouched in both cases).
bool AppendMerge(TSAMIFile& doc, const QString& filePath2);

// What a time-ordered merge did.
struct TSortMergeResult {
    bool Merged = false;  // false: the document untouched
    QString Refusal;      // when a precondition failed: the information message to show
};
// Merges the one-language file FilePath2 into the document in sync order and reloads it with no load
// options. A missing file gives Merged false without a refusal.
TSortMergeResult SortMerge(TSAMIFile& doc, const QString& filePath2);

// What a split did or would do.
struct TSplitResult {
    bool Written = false;  // false: nothing was written
    QStringList Files;     // the files the split writes (or would write), in order
    QStringList Existing;  // those of them that already exist, when they were not to be replaced
};
// The names of the files a split by language writes next to FileName: base + "." + class + ext for
// every class, the class name reduced to [A-Za-z0-9_-] (any other character becomes "_"), so a class
// name can never lead outside the folder.
QStringList DivByLangFileNames(const TSAMIFile& doc, const QString& fileName);
// base + "." + sync + "-A" + ext and the same with "-B".
QStringList DivBySyncFileNames(int32_t cd2StartSync, const QString& fileName);

// Writes one file per language class of the document next to FileName in the given encoding. Not
// filled: Written false. When ReplaceExisting is false and some of the files exist, nothing is written
// and Existing lists them (the caller asks, then calls again). Every text is encoded before any file
// is written: a character code page 949 cannot hold raises EEncodingError and nothing is written.
// Each file is written atomically; EFileError leaves the files already written as they are.
TSplitResult DivByLang(const TSAMIFile& doc, const QString& fileName, TTextEncoding encoding, bool replaceExisting);
// Writes the body before CD2StartSync into file A and the rest into file B, as DivByLang writes.
TSplitResult DivBySync(const TSAMIFile& doc, int32_t cd2StartSync, const QString& fileName, TTextEncoding encoding,
                       bool replaceExisting);

// The texts of the split files, for the files of DivByLangFileNames and DivBySyncFileNames in order.
QStringList DivByLangTexts(const TSAMIFile& doc);
QStringList DivBySyncTexts(const TSAMIFile& doc, int32_t cd2StartSync);

// The SubRip file built from the time lines of one file and the text blocks of another.
struct TSrtTxtMergeResult {
    enum TStatus { srtMissing, txtMissing, countMismatch, outputExists, written } Status = srtMissing;
    int SrtCount = 0;  // time lines ("-->") of the SRT file
    int TxtCount = 0;  // blank-line separated blocks of the TXT file
    QString OutputName;
    QString Message;  // what to tell the user for the first three statuses
};
// SrtName with its extension replaced by ".merged.srt".
QString SrtTxtMergedFileName(const QString& srtName);
// The merged SubRip text (CR LF line ends) from the two texts; their counts go to SrtCount/TxtCount.
// Empty, with the counts set, when they differ.
QString SrtTxtMergeText(const QString& srtText, const QString& txtText, int* srtCount = nullptr,
                        int* txtCount = nullptr);
// Reads both files (by byte-order mark) and writes the merged file as UTF-8 with its mark, atomically.
// When ReplaceExisting is false and the output exists, nothing is written (outputExists). Raises
// EFileError.
TSrtTxtMergeResult SrtTxtMerge(const QString& srtName, const QString& txtName, bool replaceExisting);
