// TListEditPanel: the edit panel above the sync list: language and ID boxes, the row buttons, the text box and the
// caption preview.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TListEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit TListEditPanel(QWidget* parent = nullptr);

    QComboBox* cbEditLang;
    QComboBox* cbEditID;
    QPushButton* btnApply;   // "반 영"
    QPushButton* btnDelete;  // "삭 제"
    QPushButton* btnAddUp;   // "▲ 추가"
    QPushButton* btnAddDn;   // "▼ 추가"
    // Sync, clearing sync and undo; row down and up; one page down and up.
    QToolButton* btnSync;
    QToolButton* btnClearSync;
    QToolButton* btnUndo;
    QToolButton* btnRowDn;
    QToolButton* btnRowUp;
    QToolButton* btnPageDn;
    QToolButton* btnPageUp;
    QPlainTextEdit* edEditText;
    QLabel* imgPreview;

    // Puts a widget at the right end of the small buttons' row (the header label).
    void AddToToolRow(QWidget* widget);

    // The text box's text with CR LF line breaks, as the list keeps it; and back.
    QString Text() const;
    void SetText(const QString& text);

signals:
    void PreviewResized();
    // Ctrl+PgDn / Ctrl+PgUp in the text box.
    void PageRequested(bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class QHBoxLayout* fToolRow = nullptr;
};
