// The export dialog: the output format, then the save dialog for the file name.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QRadioButton;

// Output formats, numbered as the save dialog's filters.
enum TExportFormat : int { efSRT = 1, efASFScript = 2, efSTL = 3, efVTT = 4 };

class TFormExport : public QDialog {
    Q_OBJECT
public:
    // PresetName: the document's file name; the save dialog starts from it with the format's extension.
    TFormExport(QWidget* owner, const QString& presetName);

    TExportFormat Format() const;
    void SetFormat(TExportFormat format);
    // The language class the export writes, shown in the window; empty: the document declares none.
    void SetLanguage(const QString& className);
    // The name chosen in the save dialog (empty until it was confirmed).
    QString FileName() const { return fFileName; }

    // Replaces the save dialog (tests): gets the preset name and the format, sets the name; false cancels.
    std::function<bool(QString& fileName, TExportFormat format)> OnAskFileName;

    // Name with its extension replaced by the format's (".srt", ".xml", ".stl", ".vtt"); empty stays empty.
    static QString ExportFileName(const QString& name, TExportFormat format);

private:
    void Confirm();
    bool AskFileName(QString& fileName, TExportFormat format);

    QRadioButton* rbSRT;
    QRadioButton* rbASF;
    QRadioButton* rbSTL;
    QRadioButton* rbVTT;
    QLabel* lblLanguage;
    QString fPresetName;
    QString fFileName;
};
