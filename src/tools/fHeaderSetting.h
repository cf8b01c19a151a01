// TFormHeaderSetting: the header template classes (or the open document's head) with form controls for the
// style sheet's "P" rule that stay in step with the raw text, and a preview of the caption look.
#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>

#include "document/TextFile.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QColor;
class QFont;

enum class THeaderSettingKind { hskDefault, hskCurrent };

class TFormHeaderSetting : public QDialog {
    Q_OBJECT
public:
    // hskDefault: the classes of the environment's header template file (read here; EFileError when it cannot
    // be). hskCurrent: one class "Current" holding Head.
    TFormHeaderSetting(QWidget* parent, THeaderSettingKind kind, const QStringList& head = QStringList());

    THeaderSettingKind Kind() const { return FSettingKind; }
    // After OK in hskCurrent: the memo's text with trailing white space removed, as lines.
    QStringList Result() const { return fResult; }

    // The classes as they stand (name and head lines), the selected one with the memo's text.
    QList<QPair<QString, QStringList>> Classes() const;

    // The memo's style sheet into the controls, and the controls into the memo's style sheet.
    void MemoToControls();
    void ControlsToMemo();
    void RefreshPreview();
    // The class buttons.
    void NewClass();
    void DeleteClass();
    void MoveClass(bool up);
    // OK: the memo into its class; in hskDefault the template file is written. False (and the window stays)
    // when the file could not be written.
    bool Confirm();

    // The font dialog; false when cancelled. Unset: the platform dialog.
    std::function<bool(QFont& font, QColor& colour)> OnAskFont;

    QListWidget* LvClasses;
    QToolButton *sBtnNew, *sBtnDel, *sBtnDown, *sBtnUp;
    QLineEdit *edFontName, *edFontSize, *edColor, *edSubFont;
    QComboBox *cmbWeight, *cmbAlign;
    QPushButton* BtnSetFont;
    QLineEdit *edMarginLeft, *edMarginRight, *edMarginTop, *edMarginBottom;
    QPlainTextEdit* MemoHeader;
    QTextEdit* MemoSample;
    QFrame *PnlMarginLeft, *PnlMarginRight, *PnlMarginTop, *PnlMarginBottom;
    QPushButton *BtnOK, *BtnCancel;
    // The spelling language of each class of the memo's style sheet: the class, and "자동" (the sheet's lang
    // rule or the class name decide) or an installed dictionary. Stored in the settings on OK.
    QComboBox *cmbSpellClass, *cmbSpellLang;
    // The memo's classes into the class box, keeping the one chosen.
    void RefreshSpellClasses();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QLayout* BuildClassColumn();
    QLayout* BuildStyleGroups();
    QWidget* BuildPreview();
    void ConnectControls();
    void LoadClasses(const QStringList& head);
    void CurrentClassChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void ClassRenamed(QListWidgetItem* item);
    void StoreMemo(QListWidgetItem* item);
    void ShowItem(QListWidgetItem* item);
    void FontDialog();
    QStringList MemoLines() const;
    QLayout* BuildSpellGroup();
    void ShowSpellChoice();

    QHash<QString, QString> fSpellChoices;  // class in capitals -> language; empty for the automatic choice
    bool fSpellShowing = false;

    THeaderSettingKind FSettingKind;
    bool FCanChange = true;
    bool fRenaming = false;
    QStringList fResult;
    TTextFormat fTemplateFormat;  // how the template file was found, to write it back the same way
};

// The template file's text: per class "=START_CLASS:" + name, its lines, "=END_CLASS"; CR LF after every line.
QString HeaderTemplateText(const QList<QPair<QString, QStringList>>& classes);
// Writes it atomically in Format's encoding; a text code page 949 cannot hold is written as UTF-8 with its mark
// instead (Format then says so). Raises EFileError.
void WriteHeaderTemplate(const QString& fileName, const QList<QPair<QString, QStringList>>& classes,
                         TTextFormat& format);
// Base when no name in Names equals it (any case), else Base followed by the first free number from 2.
QString UniqueClassName(const QStringList& names, const QString& base);
// The style block of a head text: from just past the ">" of its first tag that begins "<Style" (any case) to its
// "</Style" (any case). A tag without a closing tag after it is no block. False when there is none.
bool FindStyleBlock(const QString& text, qsizetype& blockStart, qsizetype& closeAt);
