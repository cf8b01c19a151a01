#include "workspace/InputMoment.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <chrono>

TInputMoment::TInputMoment() { QCoreApplication::instance()->installEventFilter(this); }

TInputMoment& TInputMoment::Instance() {
    static TInputMoment* moment = new TInputMoment;  // lives as long as the application's event filters
    return *moment;
}

qint64 TInputMoment::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TInputMoment::Begin(qint64 eventNs) {
    fCurrentNs = eventNs;
    // The moment belongs to this event's handling only: once control is back in the event loop it is gone, so a
    // later stamp (a timer, a script started elsewhere) never takes it.
    const quint64 serial = ++fSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (fSerial == serial) fCurrentNs = -1;
        },
        Qt::QueuedConnection);
}

bool TInputMoment::eventFilter(QObject* watched, QEvent* event) {
    Note(event);
    return QObject::eventFilter(watched, event);
}

void TInputMoment::Note(QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            Begin(fMap.Map(key->timestamp(), NowNs()));
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            fPressNs = fMap.Map(mouse->timestamp(), NowNs());
            fPressButton = int(mouse->button());
            Begin(fPressNs);
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            Begin(int(mouse->button()) == fPressButton ? fPressNs : fMap.Map(mouse->timestamp(), NowNs()));
            break;
        }
        default: break;
    }
}
