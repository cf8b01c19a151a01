// The list window: a two-column grid of row numbers and lines, shown modally for a script.
#include "tools/fListWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/TextFile.h"

TFormMemo::TFormMemo(const QStringList& lines, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormMemo"));
    setWindowTitle(QStringLiteral("메시지 출력"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(634, 430);

    ValueListEditor1 = new QTableWidget(int(lines.size()), 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral(" MESSAGE (파일저장 : 마우스 우측클릭)")});
    QFont f(QStringLiteral("돋움체"));
    f.setPixelSize(12);
    ValueListEditor1->setFont(f);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    ValueListEditor1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setColumnWidth(0, 29);
    ValueListEditor1->setColumnWidth(1, 583);
    ValueListEditor1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ValueListEditor1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ValueListEditor1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
    ValueListEditor1->setWordWrap(false);
    for (int i = 0; i < lines.size(); ++i) {
        auto* number = new QTableWidgetItem(QString::number(i + 1));
        number->setFlags(Qt::ItemIsEnabled);  // the row number is not the user's to change
        ValueListEditor1->setItem(i, 0, number);
        ValueListEditor1->setItem(i, 1, new QTableWidgetItem(lines[i]));
    }

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("파일로 저장"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    ValueListEditor1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ValueListEditor1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(ValueListEditor1->viewport()->mapToGlobal(p)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ValueListEditor1);

    if (QScreen* s = owner ? owner->screen() : QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QStringList TFormMemo::Values() const {
    QStringList values;
    values.reserve(ValueListEditor1->rowCount());
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QTableWidgetItem* item = ValueListEditor1->item(r, 1);
        values << (item ? item->text() : QString());
    }
    return values;
}

bool TFormMemo::AskSaveName(QString& fileName) {
    if (OnAskSaveName) return OnAskSaveName(fileName);
    // A new dialog for each save, starting in the settings folder: the program folder itself when the settings
    // live there, the user's own when the program's folder is not theirs to write.
    QFileDialog dialog(this, QStringLiteral("저장할 파일명 선택"),
                       MyEnv ? MyEnv->MyAppPath : QCoreApplication::applicationDirPath(),
                       QStringLiteral("텍스트 파일 (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first();
    return !fileName.isEmpty();
}

void TFormMemo::N1Click() {
    // A cell still being edited belongs to the grid as it now stands; the context menu's popup does not end the
    // edit by itself.
    for (QLineEdit* editor : ValueListEditor1->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            QMetaObject::invokeMethod(ValueListEditor1, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QString fileName;
    if (!AskSaveName(fileName)) return;
    QString text;
    for (const QString& v : Values()) text += v + QLatin1String("\r\n");
    QByteArray bytes;
    qsizetype bad = -1;
    if (!UnicodeToCp949(text, bytes, &bad)) {
        // The file is in the system's ANSI code page; a character it cannot hold would come out as "?".
        const QString reason = Cp949Refusal(text, bad).Message.section(QLatin1String("\r\n"), 0, 0);
        ShowMessageBox(reason + QStringLiteral("\r\n파일을 저장하지 않았습니다."), mbOK, mkError);
        return;
    }
    try {
        WriteFileAtomic(fileName, bytes);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void ShowListWindow(const QStringList& lines, QWidget* owner) {
    if (!owner) owner = QApplication::activeWindow();
    auto* form = new TFormMemo(lines, owner);
    form->exec();
}
