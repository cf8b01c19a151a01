/*
 * Builds and shows the media information dialog. CreateMediaInfoForm fills InfoStrings with the
 * report while the wait cursor is up. The first showEvent moves those lines into the text view,
 * empties the list and makes the view read-only. The view's event filter turns a bare Esc into
 * close, and WA_DeleteOnClose frees the window afterwards.
 */
#include "media/fMediaInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <memory>

#include "editor/SciEdit.h"
#include "media/MediaDetail.h"

TFormMediaInfo::TFormMediaInfo(QWidget* owner) : QDialog(owner), Info(new TSciEdit(this)) {
    setWindowTitle(QStringLiteral("미디어 정보"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(391, 383);
    Info->setGeometry(8, 11, 376, 361);
    Info->SetColor(clEditWindow);
    QFont f(QStringLiteral("돋움체"));
    f.setPointSize(9);  // 12 pixels at 96 dpi
    Info->setFont(f);
    Info->SetEOLStyle(TEOLStyle::eolCRLF);
    Info->SetCodePage(65001);  // UTF-8
    // Esc closes the window even while the text view has the focus.
    Info->installEventFilter(this);
}

void TFormMediaInfo::showEvent(QShowEvent* event) {
    // The view starts editable, so read-only state marks that the lines are already loaded and
    // they load only once.
    if (!Info->ReadOnly()) {  // the first showing
        Info->LoadFromStrings(InfoStrings);
        InfoStrings.clear();
        Info->SetReadOnly(true);
    }
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        // Centred on the frame of the owner's top-level window, not on the owner widget itself.
        move(owner.center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TFormMediaInfo::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is taken too, so no shortcut claims Esc first; only the KeyPress closes.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && static_cast<QKeyEvent*>(event)->modifiers() == 0) {
        if (event->type() == QEvent::KeyPress) close();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TFormMediaInfo* CreateMediaInfoForm(const QString& fileName, QWidget* owner) {
    // If the report throws, the unique_ptr deletes the form; the caller owns it only on success.
    auto form = std::make_unique<TFormMediaInfo>(owner);
    form->InfoStrings.clear();
    struct BusyCursor {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    } busy;
    FillMediaInfoReport(fileName, form->InfoStrings);
    return form.release();
}

void ShowMediaInfo(const QString& fileName, QWidget* owner) {
    if (fileName.isEmpty()) return;
    CreateMediaInfoForm(fileName, owner)->exec();
}
