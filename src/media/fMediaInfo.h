// The media information window: the report of MediaDetail in a read-only text view.
#pragma once

#include <QDialog>
#include <QStringList>

class TSciEdit;

class TFormMediaInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormMediaInfo(QWidget* owner = nullptr);

    // The report lines; loaded into the view (and emptied) when the window is shown.
    QStringList InfoStrings;
    TSciEdit* Info;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes the report of `fileName` and shows it in a new modal window (nothing for an empty name). The busy cursor
// is shown while the report is made and restored even when that fails; a failure (EConvertError from a count
// that is not a number) reaches the caller after the window is gone.
void ShowMediaInfo(const QString& fileName, QWidget* owner);
// The window of ShowMediaInfo with its report, not yet shown; it deletes itself once closed.
TFormMediaInfo* CreateMediaInfoForm(const QString& fileName, QWidget* owner);
