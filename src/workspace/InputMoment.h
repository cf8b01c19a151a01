// When the key press or click being handled happened. Stamps take the playback position at that moment rather than
// when the GUI thread got round to the handler.
#pragma once

#include <QObject>

#include "workspace/SyncStamp.h"

class TInputMoment : public QObject {
public:
    // The one watcher of the application, installed on first use.
    static TInputMoment& Instance();
    // The steady clock's time (ns) of the key press or mouse click whose handling runs now; -1 when none is
    // being handled or it carried no time of its own.
    qint64 CurrentNs() const { return fCurrentNs; }
    // Steady clock now, ns.
    static qint64 NowNs();
    // Takes the moment of a key or mouse event; for a filter that handles such an event itself and stops it before
    // this watcher sees it.
    void Note(QEvent* event);
    // Handling of an event that was put off: its moment (CurrentNs when it was noted) counts again until control
    // is back in the event loop.
    void Resume(qint64 eventNs) { Begin(eventNs); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInputMoment();
    void Begin(qint64 eventNs);

    TEventTimeMap fMap;
    qint64 fCurrentNs = -1;
    quint64 fSerial = 0;
    qint64 fPressNs = -1;  // the last mouse press: a click counts from the press, not the release
    int fPressButton = 0;
};
