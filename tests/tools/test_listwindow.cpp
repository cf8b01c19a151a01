// The list window scripts show: numbered rows, edits, the save in code page 949, and ShowListBox reaching it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../workspace/ScriptedUI.h"
#include "app/VelHostQt.h"
#include "app/fMsg.h"
#include "document/TextFile.h"
#include "script/VelHost.h"
#include "script/uVelScript.h"
#include "tools/fListWindow.h"
#include "workspace/fConvertOption.h"

namespace {

QByteArray ReadBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ListWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TScriptedUI boxes;
    void SetUp() override { SetMessageUI(&boxes); }
    void TearDown() override {
        SetMessageUI(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves the window's rows into `name` through its context menu item.
    static void SaveTo(TFormMemo& w, const QString& name) {
        w.OnAskSaveName = [name](QString& chosen) {
            chosen = name;
            return true;
        };
        w.N1->trigger();
    }
};

}  // namespace

TEST_F(ListWindowTest, RowsAreNumberedAndHoldTheirLinesWhole) {
    TFormMemo w({QStringLiteral("x = 1 + 2"), QStringLiteral("둘째 줄"), QString()});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("메시지 출력"));
    EXPECT_EQ(w.size(), QSize(634, 430));
    EXPECT_TRUE(w.isModal());
    QTableWidget* g = w.ValueListEditor1;
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QStringLiteral("#"));
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral(" MESSAGE (파일저장 : 마우스 우측클릭)"));
    EXPECT_EQ(g->columnWidth(0), 29);
    EXPECT_EQ(g->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(w.N1->text(), QStringLiteral("파일로 저장"));
    ASSERT_EQ(g->rowCount(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(g->item(r, 0)->text(), QString::number(r + 1));
    EXPECT_FALSE(g->item(0, 0)->flags() & Qt::ItemIsEditable) << "the row number is fixed";
    EXPECT_TRUE(g->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(w.Values(), (QStringList{QStringLiteral("x = 1 + 2"), QStringLiteral("둘째 줄"), QString()}));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    if (const QString folder = qEnvironmentVariable("CALVETTA_SHOTS"); !folder.isEmpty())
        w.grab().save(folder + QStringLiteral("/list_window.png"));
}

// The save writes the values as they stand (edits included) in code page 949, CR LF after each, and replaces
// the file; an empty list gives an empty file.
TEST_F(ListWindowTest, SaveWritesTheEditedValuesInTheAnsiCodePage) {
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    const QString file2 = dir.filePath(QStringLiteral("list2.txt"));
    {
        TFormMemo w({QStringLiteral("a=b=c"), QStringLiteral("둘째"), QStringLiteral("셋째")});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Typed into the cell in place, as the user edits it.
        QTableWidget* g = w.ValueListEditor1;
        g->setCurrentCell(1, 1);
        g->editItem(g->item(1, 1));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("고친 줄"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        SaveTo(w, file);
        // A cell still being edited when the menu item is chosen goes in as it stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the first edit's box
        g->editItem(g->item(2, 1));
        editor = g->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("편집 중"));
        SaveTo(w, file2);
    }
    QByteArray expected;
    ASSERT_TRUE(UnicodeToCp949(QStringLiteral("a=b=c\r\n고친 줄\r\n셋째\r\n"), expected));
    EXPECT_EQ(ReadBytes(file), expected);
    ASSERT_TRUE(UnicodeToCp949(QStringLiteral("a=b=c\r\n고친 줄\r\n편집 중\r\n"), expected));
    EXPECT_EQ(ReadBytes(file2), expected);
    EXPECT_TRUE(boxes.Texts.isEmpty());

    TFormMemo empty({});
    EXPECT_EQ(empty.ValueListEditor1->rowCount(), 0);
    SaveTo(empty, file);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(ReadBytes(file), QByteArray());
}

// What the code page cannot hold is refused with a message naming it; the file stays as it was. A file that
// cannot be written is reported and the window keeps its rows.
TEST_F(ListWindowTest, ASaveThatWouldLoseTextOrCannotWriteSaysSo) {
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    struct Case {
        QStringList lines;
        QString name;
        QString inMessage;
    } const cases[] = {
        {{QStringLiteral("첫째"), QStringLiteral("웃음 😀")}, file, QStringLiteral("😀")},
        {{QStringLiteral("첫째")}, dir.filePath(QStringLiteral("missing/list.txt")), QString()},
    };
    for (const Case& c : cases) {
        boxes.Texts.clear();
        TFormMemo w(c.lines);
        SaveTo(w, c.name);
        ASSERT_EQ(boxes.Texts.size(), 1) << c.name.toStdString();
        EXPECT_TRUE(boxes.Texts[0].contains(c.inMessage)) << boxes.Texts[0].toStdString();
        EXPECT_EQ(w.Values(), c.lines);
    }
    EXPECT_EQ(ReadBytes(file), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.txt")});
}

// A script's ShowListBox with the program's window host: the modal list window with the script's lines; the
// script goes on when it is closed.
TEST_F(ListWindowTest, AScriptShowsItsListInTheWindow) {
    TQtVelHost host;
    SetDefaultVelHost(&host);
    QStringList shown;
    QString title;
    // The window is modal: it is looked at and closed from the event loop it runs.
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TFormMemo*>(QApplication::activeModalWidget());
        if (!w) return;
        probe.stop();
        shown = w->Values();
        title = w->windowTitle();
        w->close();
    });
    probe.start();
    QString result;
    {
        TVelScript s;
        s.LoadFromString(QStringLiteral("ShowListBox(StrSplit('x = 1;둘째 줄', ';'))"));
        result = s.Execute();
    }
    probe.stop();
    SetDefaultVelHost(nullptr);
    EXPECT_EQ(result, QStringLiteral("True"));
    EXPECT_EQ(title, QStringLiteral("메시지 출력"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("x = 1"), QStringLiteral("둘째 줄")}));
}

// A script's class question is the conversion option window with only the class to choose; closing it is the
// empty answer, not the first class.
TEST(QtVelHost, TheClassQuestionIsTheOptionWindowWithOnlyItsClassChoice) {
    struct TCase {
        bool accept;
        bool expected;
        QString chosen;
    };
    for (const TCase& c : {TCase{true, true, QStringLiteral("ENCC")}, TCase{false, false, QString()}}) {
        bool frameRateOn = true, srtOn = true;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TFormConvertOption*>(QApplication::activeModalWidget());
            if (!w) return;
            probe.stop();
            frameRateOn = w->findChild<QComboBox*>(QStringLiteral("cmbFrameRate"))->isEnabled();
            srtOn = w->findChild<QCheckBox*>(QStringLiteral("ckbSRT"))->isEnabled();
            w->findChild<QComboBox*>(QStringLiteral("cmbClass"))->setCurrentIndex(1);
            if (c.accept) w->accept(); else w->reject();
        });
        probe.start();
        TQtVelHost host;
        QString chosen;
        EXPECT_EQ(host.SelectHeaderClass({QStringLiteral("KRCC"), QStringLiteral("ENCC")}, chosen), c.expected);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_FALSE(frameRateOn);
        EXPECT_FALSE(srtOn);
    }
}
