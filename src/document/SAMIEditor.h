// What the document core needs from a raw-text editor view; the editor control implements it.
#pragma once

#include <QByteArray>

class TStrList;

class ISAMIEditor {
public:
    virtual ~ISAMIEditor() = default;
    // The whole text as UTF-8 bytes. Like the control's own save, this leaves the editor at its save point.
    virtual QByteArray SaveToStream() = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // Replaces the whole text by the lines (each followed by CR LF).
    virtual void LoadLines(const TStrList& lines) = 0;
};
