// Spelling in the main window's views: the marks of the text view, the list's text column and the edit panel's
// text box, their context-menu items, and the command that turns checking on and off.
#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "editor/SpellMarks.h"

class TFormMain;
class QMenu;
class QAction;
class QModelIndex;
class TSpellScanner;
class TSpellLanguages;

class TFormMainSpell : public QObject {
    Q_OBJECT
public:
    explicit TFormMainSpell(TFormMain* form);
    ~TFormMainSpell() override;

    // The toggle command (ActSpellCheck), the marks and menus of both views; reads SPELL_CHECK.
    void Install();
    // The setting: checking wanted. Checking runs when it is on and the dictionaries the document needs are open.
    bool On() const { return fOn; }
    void SetOn(bool on);
    // Checking is running with the dictionaries of the document's classes.
    bool Active() const { return fChecker != nullptr; }
    // The document's classes may have changed (a load, a rebuilt head, another choice of language): languages
    // again, and everything checked again when they differ.
    void DocumentChanged();
    // After the settings window: the setting and the class choices.
    void ApplySettings();

    TSpellMarks* TextMarks() const { return fMarks; }
    // The misspelt words of one caption text (a list cell or a line of the text box) of a class; UTF-16 offsets.
    QVector<TSpellSpan> CaptionSpans(const QString& text, const QString& className);
    // The language code of a span's dictionary index.
    QString LanguageOf(int lang) const { return fLangs.value(lang); }

    // The items the context menus put first for a misspelt word: up to eight suggestions (Replace takes the chosen
    // one), "사전에 추가", "무시", a separator. Added to Menu before Before; the items go when the menu shows next.
    void AddWordItems(QMenu* menu, QAction* before, const QString& word, int lang,
                      const std::function<void(const QString&)>& replace);

protected:
    // The list's context-menu request: where it was asked for.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TLineChecker;
    class TCellDelegate;
    class THighlighter;
    friend class TCellDelegate;
    friend class THighlighter;

    void Refresh();
    void WordsChanged();
    void Invalidate();
    void DropChecker();
    int LangIndex(const QString& lang);
    void TextMenu(QMenu* menu, int32_t position);
    void ListMenu(QMenu* menu);
    void PanelMenu(const QPoint& pos);
    // The list cell's word under a point of the list's viewport: its UTF-16 range in the cell's text.
    bool ListWordAt(const QModelIndex& index, const QPoint& point, TSpellSpan& span);
    void ReplaceInRow(int row, const TSpellSpan& span, const QString& word, const QString& by);
    void ClearMenuItems();

    TFormMain* fForm;
    bool fOn = true;
    TSpellMarks* fMarks = nullptr;
    std::unique_ptr<TLineChecker> fChecker;
    // Language codes of the dictionaries met; a span's Lang is an index here.
    QStringList fLangs;
    // The languages the checker was made for (class -> language, and the default), to see whether they changed.
    QString fLanguageKey;
    QString fLoadingKey;
    QSet<QString> fToldWithout;                      // classes already named in the status bar
    QHash<QString, QVector<TSpellSpan>> fCellCache;  // class + '\n' + text
    TCellDelegate* fDelegate = nullptr;
    THighlighter* fHighlighter = nullptr;
    QList<QPointer<QAction>> fMenuItems;
    // Where the list's menu was asked for: the row and the point in the viewport (-1: by the keyboard).
    int fMenuRow = -1;
    QPoint fMenuPoint{-1, -1};
};
