// The conversion option dialog: header class, frame rate and the 0xB4 option of imports and the STL export.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;

// What the user chose; the defaults are what the dialog shows first.
struct TConvertOptions {
    QString ClassName;  // a section of the header template file
    double FrameRate = 23.976;
    bool SpecialChange = false;  // SRT: U+00B4 becomes an apostrophe
    // Asked with: a frame rate the file declares, offered chosen (0: none).
    double DeclaredFrameRate = 0;
};

class TFormConvertOption : public QDialog {
    Q_OBJECT
public:
    // Classes: the header template's class names ("ENCC" is offered when the list is empty).
    TFormConvertOption(QWidget* owner, const QStringList& classes);

    void EnableFrameRate(bool on);
    // Chooses Rate in the frame rate list, adding it first when it is not among the usual ones.
    void SetFrameRate(double rate);
    void EnableSRT(bool on);
    // The class the dialog shows selected (the first when it is not in the list).
    void SelectClass(const QString& name);

    // The selected class, the first when none is selected.
    QString ClassName() const;
    // The selected frame rate; 29.97 when none is selected.
    double FrameRate() const;
    bool SpecialChange() const;
    TConvertOptions Options() const { return {ClassName(), FrameRate(), SpecialChange(), 0}; }

    // The frame rates offered, in the list's order.
    static QStringList FrameRates();
    // The choice a dialog left at its first items gives: the first class, the first frame rate.
    static TConvertOptions Defaults(const QStringList& classes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* cmbClass;
    QComboBox* cmbFrameRate;
    QCheckBox* ckbSRT;
    int fFirstClass = 0;
};
