// Small stand-ins for the main window, the document and the log, used by the media tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <functional>
#include <utility>
#include <vector>

#include "app/fMsg.h"
#include "media/MediaInterfaces.h"

// Runs the event loop until Done holds or the time runs out; returns Done's last answer.
inline bool WaitUntil(const std::function<bool()>& Done, int timeoutMs = 5000) {
    // The clock starts once, so the timeout bounds the whole wait; Done is checked before any
    // events run, so a condition already true returns at once.
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep between rounds keeps the loop from spinning at full speed while other
        // threads do their work.
        QThread::msleep(2);
    }
    return true;
}

// Runs events for at least ms milliseconds with no condition to stop early; zero or a negative ms
// returns at once.
inline void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

class TTestLog : public IMediaLog {
public:
    // The level the code under test reads before logging, 5 unless a test changes it.
    int Level = 5;
    QStringList Lines;
    int LogLevel() const override { return Level; }
    void WriteLog(const QString& line) override { Lines << line; }
    // True when any kept line contains part as a substring; false on an empty log.
    bool Has(const QString& part) const {
        for (const QString& l : Lines)
            if (l.contains(part)) return true;
        return false;
    }
};

// One language of captions: (start ms, markup); an empty markup clears. Finds captions the way the
// document does for a single language.
class TTestCaptions : public ICaptionSource {
public:
    // Must be sorted by start time: the scan below stops at the first start past CurrSync.
    std::vector<std::pair<int, QString>> Syncs;
    bool IsFilled = true;
    int FCaptionNum = 0, FSyncNum = 0;
    int Calls = 0;
    bool Filled() const override { return IsFilled; }
    int CaptionNum() const override { return FCaptionNum; }
    int SyncNum() const override { return FSyncNum; }
    // RealSync is the start of the caption last shown, read and written; true only when the text
    // to show changes. With Syncs {{500,"A"},{1000,""},{1500,"B"}}, CurrSync 1200 and RealSync
    // 500, index 1 is found, so FCaptionNum 1, FSyncNum 2, RealSync 1000, empty text, true; 1300
    // next returns false.
    bool FindSyncStripText(int CurrSync, int, QString& sText, int& RealSync) override {
        ++Calls;
        if (Syncs.empty()) return false;
        int found = -1, captions = 0, foundCaptions = 0;
        for (int i = 0; i < int(Syncs.size()); ++i) {
            if (Syncs[i].first > CurrSync) break;
            if (!Syncs[i].second.isEmpty()) ++captions;
            found = i;
            foundCaptions = captions;
        }
        // Before the first sync, only a position earlier than the last shown clears the text and
        // counters.
        if (found < 0) {
            if (CurrSync < RealSync) {
                FCaptionNum = FSyncNum = 0;
                RealSync = CurrSync;
                sText.clear();
                return true;
            }
            return false;
        }
        FCaptionNum = foundCaptions;
        FSyncNum = found + 1;
        // Same sync as last time: the counters are refreshed but the text is left alone.
        if (Syncs[found].first == RealSync) return false;
        RealSync = Syncs[found].first;
        sText = Syncs[found].second;
        return true;
    }
};

class TTestHost : public IMediaHost {
public:
    TMediaSettings Settings;
    bool Modified = false;
    QString DocFile;
    QString Companion;  // found for any media file when not empty
    QStringList Opened;
    int ForceStored = 0;
    QString MovieFolder;
    QStringList RateTexts;
    int FilterRebuilds = 0, FilterClears = 0, StatusChanges = 0;
    int ColumnWidth = -1;
    TMediaSettings MediaSettings() const override { return Settings; }
    // Also turns ForceLoading on, so the next MediaSettings call sees it.
    void StoreForceLoading() override {
        ++ForceStored;
        Settings.ForceLoading = true;
    }
    void StoreMovieFolder(const QString& folder) override { MovieFolder = folder; }
    bool DocumentModified() const override { return Modified; }
    QString DocumentFileName() const override { return DocFile; }
    bool FindCompanionSubtitle(const QString&, QString& sub) const override {
        sub = Companion;
        return !Companion.isEmpty();
    }
    // The opened file becomes the document's file name, so a later companion check treats it as
    // the open document.
    void SmiOpen(const QString& f) override {
        Opened << f;
        DocFile = f;
    }
    int LanguageIndex() const override { return 0; }
    void StatusBarCaptionChange() override { ++StatusChanges; }
    void ShowRateStatus(const QString& t) override { RateTexts << t; }
    void RebuildFilterList() override { ++FilterRebuilds; }
    void ClearFilterList() override { ++FilterClears; }
    QString MediaDescription(const QString&) const override { return QString(); }
    void SetVideoColumnWidth(int w) override { ColumnWidth = w; }
};

// Answers message boxes with a chosen button and keeps their texts.
class TTestMessageUI : public IMessageUI {
public:
    // Every box returns this button, idOK unless a test sets another; Prompt always declines.
    int Answer = idOK;
    QStringList Texts;
    int ShowBox(const QString& text, int, int) override {
        Texts << text;
        return Answer;
    }
    bool Prompt(const QString&, const QString&, QString&) override { return false; }
};
