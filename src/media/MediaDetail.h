// What a media file holds, read through the MediaInfo library (libmediainfo.so.0, loaded on first use and kept):
// a short description for the log at open and the full report of the media information window.
#pragma once

#include <QString>
#include <QStringList>

// Loads the library when it is not loaded yet. False when it cannot be loaded or lacks one of its ten entry
// points (a partial library is treated as missing, so no empty entry point is ever called).
bool LoadMediaInfoLibrary();
// Unloads the library; the next text loads it again.
void FreeMediaInfoLibrary();
// The library to load instead of libmediainfo.so.0 (a path or a name for the loader); unloads the current one.
void SetMediaInfoLibraryName(const QString& name);

// One to three lines joined with CR LF: "Media Information:" with the video streams, the audio streams, the text
// streams. "MediaInfo LOAD FAILED" or "FILE NOT FOUND" when there is nothing to describe.
// A stream count that is not a number raises EConvertError.
QString MediaDescription(const QString& fileName);

// Empties `lines` and fills them with the report. False (with the one line "MediaInfo LOAD FAILED" or "FILE NOT
// FOUND") when no report could be made. A stream count that is not a number raises EConvertError.
bool FillMediaInfoReport(const QString& fileName, QStringList& lines);
