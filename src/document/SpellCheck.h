// Spell checking of captions: each paragraph against the dictionary of its class's language.
//
// TSpellCheck is the process-wide engine (Hunspell, opened at run time, so the core links nothing more);
// TSpellLanguages says which language each class of one document is in; TSpellScanner finds the misspelt
// words of SAMI text, a whole document, a run of lines or one paragraph. Only caption text is checked: never
// tags, attribute values, character references, the head, comments, or words with digits.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TSAMIFile;
class TSAMIStyle;

// One misspelt word: where it is (UTF-16 offsets into the text given to the scanner), the word, and the
// language it was checked in ("ko_KR", "en_US"; give it back to Suggest).
struct TSpellMiss {
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Word;
    QString Lang;
    bool operator==(const TSpellMiss&) const = default;
};

// A misspelt word of a document, by the 1-based line of the document text it stands on.
struct TSpellFinding {
    int Line = 0;
    QString Word;
    QString Lang;
    QString Class;  // the paragraph's class as written; empty without one
    bool operator==(const TSpellFinding&) const = default;
};

class TSpellCheck : public QObject {
    Q_OBJECT
public:
    // The one engine of the process.
    static TSpellCheck& Instance();
    ~TSpellCheck() override;

    // Language codes in the form "ko_KR": "ko-KR", "KO_kr" and "ko_KR.UTF-8" all give "ko_KR"; "" for a text that
    // is no language code.
    static QString NormalLanguage(const QString& code);
    // The language a class name's usual form stands for ("KRCC" -> "ko_KR", "ENCC" -> "en_US"); "" when the name
    // says none.
    static QString LanguageOfClassName(const QString& className);
    // Whether a language is written in Latin letters (not Korean, Japanese, Chinese, Cyrillic, Greek, ...).
    static bool WrittenInLatin(const QString& lang);

    // Folders searched for "*.dic"/"*.aff" pairs: $XDG_DATA_HOME/hunspell, each of $XDG_DATA_DIRS/hunspell,
    // /usr/share/hunspell. Tests may set their own list; it takes effect for dictionaries not yet opened.
    void SetDictionaryFolders(const QStringList& folders);
    QStringList DictionaryFolders() const;
    // Names of the installed dictionaries ("en_US", "ko", "ko_KR"), sorted. Cheap: lists the folders once.
    QStringList Dictionaries() const;
    // The installed dictionary that serves a language (an exact name, the language without its region, or the
    // language in another region; a dictionary name itself serves too); "" when none does.
    QString DictionaryFor(const QString& lang) const;
    bool HasDictionary(const QString& lang) const { return !DictionaryFor(lang).isEmpty(); }
    // The Hunspell library could be opened and at least one dictionary is installed.
    bool Available() const;

    // Opens the Korean and English dictionaries, and those of Languages, on a worker thread, and returns at
    // once; Loaded() follows when they are open (also when some could not be). The window program calls it at
    // start; scripts need not: the checking functions open what they need and wait.
    void StartLoading(const QStringList& languages = {});
    // The dictionary serving Lang is open (or cannot be: none installed, library missing), so checking it
    // will not wait. The GUI thread asks this before checking.
    bool Ready(const QString& lang) const;
    // Waits for loading started by StartLoading to end.
    void WaitLoaded();

    // Whether the word is spelt right in Lang: the user's words and the ignored ones always are, and so is every
    // word of a language without dictionary. Opens the dictionary first when needed (then it waits).
    // Thread-safe.
    bool IsCorrect(const QString& word, const QString& lang);
    // Up to Max corrections for a word of Lang, best first; none without dictionary. Thread-safe.
    QStringList Suggest(const QString& word, const QString& lang, int max = 8);

    // The per-user word list: one word per line, UTF-8. Setting the file reads it (a missing file is an empty
    // list); the program sets it at start to "spelling-words.txt" in the settings folder.
    void SetUserWordFile(const QString& fileName);
    QString UserWordFile() const;
    QStringList UserWords() const;
    // Accepts the word from now on in every language and writes the list (atomically) when a file is set.
    // Raises EFileError when it cannot be written; the word is accepted for this session all the same.
    void AddUserWord(const QString& word);
    // Accepts the word in every language until the program ends.
    void Ignore(const QString& word);
    bool IsIgnored(const QString& word) const;

    // The user's choice of language per class (class name in capitals -> language code or dictionary name),
    // from the settings; it outranks the style sheet and the class name.
    void SetClassChoices(const QHash<QString, QString>& choices);
    QString ClassChoice(const QString& className) const;

    // The language of a class of a document: the user's choice, else the style sheet's "lang" rule of the
    // class, else the class name's usual form; "" when none says.
    QString ClassLanguage(const TSAMIStyle& style, const QString& className) const;

signals:
    // A loading started by StartLoading ended. Emitted on the worker thread; connect with the default
    // connection and receivers on the GUI thread get it there.
    void Loaded();
    // The user's words or the ignored words changed: checked text should be checked again.
    void WordsChanged();

private:
    TSpellCheck();
    struct TDict;
    struct TLib;
    TDict* Find(const QString& lang) const;  // the dictionary entry serving lang, unopened maybe; nullptr
    TDict* Resolve(const QString& lang) const;
    void Open(TDict* d);  // opens it when not yet tried; waits for another thread doing so
    void ScanFolders() const;

    mutable std::mutex fMutex;  // the folder list, the dictionary list, the word sets, the choices
    QStringList fFolders;
    mutable bool fScanned = false;
    mutable std::vector<std::unique_ptr<TDict>> fDicts;
    mutable QHash<QString, TDict*> fResolved;  // language asked for -> its dictionary (nullptr: none)
    std::unique_ptr<TLib> fLib;
    QSet<QString> fUserWords, fIgnored;
    QString fUserWordFile;
    QHash<QString, QString> fChoices;
    struct TWorkers;
    std::unique_ptr<TWorkers> fWorkers;
};

// The language of every class of one document, read once (the engine's choices and the style sheet).
class TSpellLanguages {
public:
    TSpellLanguages() = default;
    // The classes of the document's style sheet (LangKind) with their languages.
    static TSpellLanguages FromDocument(const TSAMIFile& doc);
    // The same from SAMI text: the style sheet of its head (the text before <BODY>, or before the first sync).
    static TSpellLanguages FromText(const QString& samiText);
    // From a style sheet and its class list (names in capitals, sheet order).
    static TSpellLanguages FromStyle(const TSAMIStyle& style, const QStringList& classes);

    // The language of a paragraph of this class: a class of the sheet, any other class by its choice or name
    // (a class the sheet does not declare), and a paragraph without class in the first class's language.
    // "" when nothing says (such paragraphs are not checked).
    QString OfClass(const QString& className) const;
    QString Default() const { return fDefault; }
    // The sheet's classes, in order.
    QStringList Classes() const { return fClasses; }
    // The sheet's classes whose language has no installed dictionary (or none at all): not checked.
    QStringList ClassesWithoutDictionary() const;

private:
    QStringList fClasses;
    QHash<QString, QString> fLang;  // class in capitals -> language
    QString fDefault;
};

// Where a line begins in SAMI text, for scanning from there: an opaque value. 0 is the start of a text.
using TSpellState = uint32_t;

// Finds misspelt words in SAMI text. One scanner per document (and per thread that scans): it keeps the
// classes it met, which the states refer to. Lookups go through TSpellCheck and wait for a dictionary that
// is still loading; scanning itself takes no lock.
class TSpellScanner {
public:
    explicit TSpellScanner(TSpellLanguages languages);
    const TSpellLanguages& Languages() const { return fLanguages; }

    // Every misspelt word of a whole SAMI text.
    std::vector<TSpellMiss> CheckText(const QString& text);
    // The misspelt words of Text[From, To) (usually whole lines) when From is in state State; appends them to
    // Out and returns the state at To. Scanning a text line by line, each line from the state the previous one
    // returned, finds what CheckText finds.
    TSpellState Scan(const QString& text, qsizetype from, qsizetype to, TSpellState state,
                     std::vector<TSpellMiss>* out);
    // The state at Pos, scanning from the start of the text (no lookups: a few milliseconds for a large
    // document), or from a position whose state is known.
    TSpellState StateAt(const QString& text, qsizetype pos) { return Scan(text, 0, pos, 0, nullptr); }
    TSpellState StateAt(const QString& text, qsizetype pos, qsizetype knownPos, TSpellState knownState) {
        return Scan(text, knownPos, pos, knownState, nullptr);
    }
    // The misspelt words of one paragraph's text (what follows its <P> tag; tags inside are skipped) of a class
    // ("" for a paragraph without class). Offsets are into ParaText.
    std::vector<TSpellMiss> CheckParagraph(const QString& paraText, const QString& className);
    // The class a state has in force (as written in the text; "" for none).
    QString ClassOfState(TSpellState state) const;
    // The state of a paragraph of ClassName in the body (for scanning text that follows its tag).
    TSpellState ParagraphState(const QString& className);

private:
    // What checking a word of a language needs to know, found once per class.
    struct TLang {
        QString Lang;
        bool Checked = false;  // a dictionary serves it
        bool Latin = true;     // written in Latin letters
        bool English = false;  // an English dictionary is there for Latin words in a non-Latin language
    };
    static TLang LangInfo(const QString& lang);
    int ClassIndex(QStringView className);
    TLang LangOfIndex(int index);
    void CheckWord(const QString& text, qsizetype start, qsizetype end, const TLang& lang,
                   std::vector<TSpellMiss>* out);
    // The rest of a tag left open at the end of the last piece (state has kTag); the index after its '>'.
    qsizetype FinishOpenTag(const QString& text, qsizetype i, qsizetype to, TSpellState& state);
    // A tag or comment starting at the '<' at i: the state it leaves and the index after it.
    qsizetype ReadTag(const QString& text, qsizetype i, qsizetype to, TSpellState& state);

    TSpellLanguages fLanguages;
    mutable std::mutex fMutex;       // the class table, for a scanner shared by two threads
    QStringList fClassNames;         // index + 1 is the class number of a state
    std::vector<TLang> fClassLangs;  // index 0: a paragraph without class
};

// Every misspelt word of a document's paragraphs, in document order, with the text line it stands on. A document
// loaded with line insertion (loNL) holds line breaks its text did not: then a word's line may lie below the one
// shown; the paragraph's lines are right.
std::vector<TSpellFinding> SpellCheckDocument(const TSAMIFile& doc);
// The same from SAMI text as it stands (a text view's), by its own lines.
std::vector<TSpellFinding> SpellCheckSamiText(const QString& text);
// The check report's section of misspelt words: a heading, one "   (LINE:nnnnn) word" line per finding (per
// class when the document has several), and the count line. Inserted before the report's end line. The first
// form checks the document's paragraphs; the second takes findings made otherwise (SpellCheckSamiText).
void AppendSpellReport(const TSAMIFile& doc, QStringList& report);
void AppendSpellReport(const TSAMIFile& doc, const std::vector<TSpellFinding>& found, QStringList& report);
