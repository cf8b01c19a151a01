// The edit panel above the sync list.
#include "workspace/ListEditPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Builds three rows from top to bottom: the small tool buttons, then the boxes with the row
// buttons, then the text box beside the preview. Each widget is made with this panel as its
// parent.
TListEditPanel::TListEditPanel(QWidget* parent) : QWidget(parent) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    auto* row = new QHBoxLayout();
    cbEditLang = new QComboBox(this);
    cbEditLang->setObjectName(QStringLiteral("cbEditLang"));
    cbEditLang->setToolTip(QStringLiteral("자막 언어 클래스 선택"));
    cbEditLang->setMinimumWidth(70);
    cbEditID = new QComboBox(this);
    cbEditID->setObjectName(QStringLiteral("cbEditID"));
    cbEditID->setToolTip(QStringLiteral("자막 ID 선택"));
    cbEditID->setMinimumWidth(60);
    // The buttons take no focus, so clicking one leaves the keyboard focus where it was, for
    // example in the text box.
    auto button = [this](const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnApply = button(QStringLiteral("반 영"), QStringLiteral("편집내용 하단 목록에 반영 (Ctrl+Enter)"));
    btnDelete = button(QStringLiteral("삭 제"), QStringLiteral("선택한 줄(ROW) 삭제 (Shift+Ctrl+K)"));
    btnAddUp = button(QStringLiteral("▲ 추가"), QStringLiteral("선택한 줄(ROW) 위쪽에 한줄 추가 (Shift+Ctrl+U)"));
    btnAddDn = button(QStringLiteral("▼ 추가"), QStringLiteral("선택한 줄(ROW) 아래쪽에 한줄 추가 (Shift+Ctrl+L)"));
    row->addWidget(cbEditLang);
    row->addWidget(cbEditID);
    for (QPushButton* b : {btnApply, btnDelete, btnAddUp, btnAddDn}) row->addWidget(b);
    row->addStretch(1);
    // The small buttons have a row of their own: beside the boxes they would make the page wider than the
    // window's right side is at its least.
    auto* tools = fToolRow = new QHBoxLayout();
    // Each tool button is added to the tool row inside the lambda, so the order of the calls below
    // is the order from left to right.
    auto tool = [this, tools](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    btnSync = tool(QStringLiteral("S"), QStringLiteral("싱크넣기 (F2)"));
    btnClearSync = tool(QStringLiteral("E"), QStringLiteral("지우기 싱크 넣기 (F3)"));
    btnUndo = tool(QStringLiteral("↶"), QStringLiteral("되돌리기 (Ctrl+Z)"));
    btnRowDn = tool(QStringLiteral("↓"), QStringLiteral("아래 행으로 이동 (Ctrl+L)"));
    btnRowUp = tool(QStringLiteral("↑"), QStringLiteral("위 행으로 이동 (Ctrl+U)"));
    btnPageDn = tool(QStringLiteral("⇓"), QStringLiteral("한 화면 아래로 (Ctrl+PgDn)"));
    btnPageUp = tool(QStringLiteral("⇑"), QStringLiteral("한화면 위로 (Ctrl+PgUp)"));
    tools->addStretch(1);
    // The tool row is added first, so the small buttons sit above the boxes.
    root->addLayout(tools);
    root->addLayout(row);

    auto* textRow = new QHBoxLayout();
    edEditText = new QPlainTextEdit(this);
    edEditText->setObjectName(QStringLiteral("edEditText"));
    edEditText->setToolTip(QStringLiteral("자막 텍스트 수정"));
    edEditText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text box and the preview share the fixed height of 88. Their stretch factors, 3 and 2,
    // split the row's width in a 3:2 ratio.
    edEditText->setFixedHeight(88);
    // The panel filters the text box's events, so eventFilter sees Ctrl+PgDn and Ctrl+PgUp before
    // the box does.
    edEditText->installEventFilter(this);
    textRow->addWidget(edEditText, 3);
    imgPreview = new QLabel(this);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setToolTip(QStringLiteral("자막 형태 확인 (크기는 적용 안됨)"));
    imgPreview->setStyleSheet(QStringLiteral("background: black;"));
    imgPreview->setMinimumSize(120, 40);
    imgPreview->setFixedHeight(88);
    // The preview's resize events reach eventFilter, which emits PreviewResized.
    imgPreview->installEventFilter(this);
    textRow->addWidget(imgPreview, 2);
    root->addLayout(textRow);
}

void TListEditPanel::AddToToolRow(QWidget* widget) {
    // The panel becomes the widget's parent. The widget goes in after the row's stretch, so it
    // sits at the right end.
    widget->setParent(this);
    fToolRow->addWidget(widget);
}

QString TListEditPanel::Text() const {
    // The text box keeps LF line breaks, and the list keeps CR LF: "a\nb" comes out as "a\r\nb".
    return edEditText->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void TListEditPanel::SetText(const QString& text) {
    // The CR LF pairs become LF on a copy, so SetText(Text()) gives the same text back. A lone CR
    // stays as it is.
    edEditText->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

bool TListEditPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgPreview && event->type() == QEvent::Resize) emit PreviewResized();
    if (watched == edEditText && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must equal Ctrl alone. With Shift also held, the key goes on to the text
        // box.
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
            emit PageRequested(key->key() == Qt::Key_PageDown);
            // Returning true uses up the key, so the text box does not also page its caret.
            return true;
        }
    }
    // Every other event, including the preview's resize, goes on to the base filter and reaches
    // its widget as usual.
    return QWidget::eventFilter(watched, event);
}
