// TSpellCheck: the Hunspell dictionaries of the process, the user's words and the ignored ones.
#include "document/SpellCheck.h"

#include <dlfcn.h>
#include <iconv.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <condition_variable>
#include <thread>

#include "document/Errors.h"
#include "document/SAMIStyle.h"
#include "document/TextFile.h"

namespace {

// The few functions of Hunspell's C interface the engine calls.
using TCreate = void* (*)(const char* affPath, const char* dicPath);
using TDestroy = void (*)(void* handle);
using TSpell = int (*)(void* handle, const char* word);
using TSuggest = int (*)(void* handle, char*** list, const char* word);
using TFreeList = void (*)(void* handle, char*** list, int n);
using TAdd = int (*)(void* handle, const char* word);
using TEncoding = char* (*)(void* handle);

// Repeated words are the rule in captions; a lookup in a table is much cheaper than one in the dictionary.
constexpr int kCacheLimit = 200000;

}  // namespace

// Binds Hunspell's C interface at run time. If any of the seven functions is missing, the library
// is closed again and Ok() is false, so no half-bound table is used.
struct TSpellCheck::TLib {
    void* Module = nullptr;
    TCreate Create = nullptr;
    TDestroy Destroy = nullptr;
    TSpell Spell = nullptr;
    TSuggest Suggest = nullptr;
    TFreeList FreeList = nullptr;
    TAdd Add = nullptr;
    TEncoding Encoding = nullptr;

    TLib() {
        Module = dlopen("libhunspell-1.7.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!Module) return;
        Create = reinterpret_cast<TCreate>(dlsym(Module, "Hunspell_create"));
        Destroy = reinterpret_cast<TDestroy>(dlsym(Module, "Hunspell_destroy"));
        Spell = reinterpret_cast<TSpell>(dlsym(Module, "Hunspell_spell"));
        Suggest = reinterpret_cast<TSuggest>(dlsym(Module, "Hunspell_suggest"));
        FreeList = reinterpret_cast<TFreeList>(dlsym(Module, "Hunspell_free_list"));
        Add = reinterpret_cast<TAdd>(dlsym(Module, "Hunspell_add"));
        Encoding = reinterpret_cast<TEncoding>(dlsym(Module, "Hunspell_get_dic_encoding"));
        if (!Create || !Destroy || !Spell || !Suggest || !FreeList || !Add || !Encoding) {
            dlclose(Module);
            Module = nullptr;
        }
    }
    ~TLib() {
        if (Module) dlclose(Module);
    }
    bool Ok() const { return Module != nullptr; }
};

// One installed dictionary. Hunspell handles are not thread-safe: every call holds Lock.
struct TSpellCheck::TDict {
    QString Name, AffPath, DicPath;
    bool Listed = false;  // found by the last look through the folders
    std::mutex Lock;
    std::condition_variable Opened;
    // State for Open: Opening while one thread creates the handle, Tried once that is done. A
    // failed open leaves Handle null with Tried set, and checks then pass every word.
    bool Tried = false, Opening = false;
    void* Handle = nullptr;
    bool Utf8 = true;
    QByteArray Charset;            // iconv name when not UTF-8
    bool AcceptsAnyLatin = false;  // says yes to any Latin letters (hunspell-ko does): no answer for them
    // Answers of IsCorrect per word. It is cleared when the user's words change, and emptied whole
    // at kCacheLimit entries.
    QHash<QString, bool> Cache;

    // The word in the dictionary's encoding; false when it cannot hold it.
    bool Encode(const QString& word, QByteArray& out) const {
        // Opens a new iconv descriptor on each call. The buffer holds four times the UTF-8 length
        // plus 4 and is cut to what was written. The call gives false when iconv fails on a
        // character or input remains.
        if (Utf8) {
            out = word.toUtf8();
            return true;
        }
        iconv_t cd = iconv_open(Charset.constData(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        QByteArray in = word.toUtf8();
        out.resize(in.size() * 4 + 4);
        char* src = in.data();
        size_t srcLeft = static_cast<size_t>(in.size());
        char* dst = out.data();
        size_t dstLeft = static_cast<size_t>(out.size());
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        if (r == static_cast<size_t>(-1) || srcLeft != 0) return false;
        out.resize(out.size() - static_cast<qsizetype>(dstLeft));
        return true;
    }
    // Returns what iconv converted, up to wherever it stopped. An unknown charset gives an empty
    // string, which Suggest skips.
    QString Decode(const char* text) const {
        if (Utf8) return QString::fromUtf8(text);
        iconv_t cd = iconv_open("UTF-8", Charset.constData());
        if (cd == reinterpret_cast<iconv_t>(-1)) return QString();
        QByteArray in(text);
        QByteArray out(in.size() * 4 + 4, Qt::Uninitialized);
        char* src = in.data();
        size_t srcLeft = static_cast<size_t>(in.size());
        char* dst = out.data();
        size_t dstLeft = static_cast<size_t>(out.size());
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        out.resize(out.size() - static_cast<qsizetype>(dstLeft));
        return QString::fromUtf8(out);
    }
};

// Running counts loader threads not yet finished, for WaitLoaded. Threads keeps each loader until
// the destructor joins it.
struct TSpellCheck::TWorkers {
    std::mutex Lock;
    std::condition_variable Done;
    int Running = 0;
    std::vector<std::thread> Threads;
};

TSpellCheck& TSpellCheck::Instance() {
    static TSpellCheck engine;
    return engine;
}

// Search order: $XDG_DATA_HOME/hunspell (by default ~/.local/share/hunspell), then each
// $XDG_DATA_DIRS entry with /hunspell added (by default /usr/local/share and /usr/share), then
// /usr/share/hunspell if not yet listed. ScanFolders lets the first folder holding a name win, so
// a user's copy hides a system one.
TSpellCheck::TSpellCheck() : fWorkers(std::make_unique<TWorkers>()) {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    fFolders << dataHome + QStringLiteral("/hunspell");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString f = QDir::cleanPath(d) + QStringLiteral("/hunspell");
        if (!fFolders.contains(f)) fFolders << f;
    }
    if (!fFolders.contains(QStringLiteral("/usr/share/hunspell"))) fFolders << QStringLiteral("/usr/share/hunspell");
}

// Threads are joined first because they open dictionaries through fDicts and fLib. Only then are
// the handles destroyed, while fLib still holds the library.
TSpellCheck::~TSpellCheck() {
    for (std::thread& t : fWorkers->Threads)
        if (t.joinable()) t.join();
    for (auto& d : fDicts)
        if (d->Handle && fLib) fLib->Destroy(d->Handle);
}

// Drops any part after '.' or '@' and turns '-' into '_'. It accepts only a 2–3 letter language
// with an optional two-letter or three-digit region. "en-us.UTF-8" gives "en_US", "es_419" stays
// "es_419", and "english" gives an empty string.
QString TSpellCheck::NormalLanguage(const QString& code) {
    QString c = code.trimmed().section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    c.replace(QLatin1Char('-'), QLatin1Char('_'));
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]{2,3})(?:_([A-Za-z]{2}|[0-9]{3}))?$"));
    const QRegularExpressionMatch m = form.match(c);
    if (!m.hasMatch()) return QString();
    QString lang = m.captured(1).toLower();
    if (m.captured(2).isEmpty()) return lang;
    return lang + QLatin1Char('_') + m.captured(2).toUpper();
}

// ".ENUSCC" loses the dot and the trailing "CC", leaving "ENUS", which is not in the table. The
// pair pattern then splits it into EN and US, giving "en_US". A bare "CC" keeps its letters.
QString TSpellCheck::LanguageOfClassName(const QString& className) {
    QString n = className.trimmed().toUpper();
    if (n.startsWith(QLatin1Char('.'))) n.remove(0, 1);
    if (n.endsWith(QLatin1String("CC")) && n.size() > 2) n.chop(2);
    // The two-letter forms captioners use, which are country codes as often as language codes.
    static const QHash<QString, QString> kUsual = {
        {QStringLiteral("KR"), QStringLiteral("ko_KR")},  {QStringLiteral("KO"), QStringLiteral("ko_KR")},
        {QStringLiteral("KOR"), QStringLiteral("ko_KR")}, {QStringLiteral("EN"), QStringLiteral("en_US")},
        {QStringLiteral("EG"), QStringLiteral("en_US")},  {QStringLiteral("ENG"), QStringLiteral("en_US")},
        {QStringLiteral("US"), QStringLiteral("en_US")},  {QStringLiteral("UK"), QStringLiteral("en_GB")},
        {QStringLiteral("GB"), QStringLiteral("en_GB")},  {QStringLiteral("JP"), QStringLiteral("ja_JP")},
        {QStringLiteral("JA"), QStringLiteral("ja_JP")},  {QStringLiteral("JPN"), QStringLiteral("ja_JP")},
        {QStringLiteral("CN"), QStringLiteral("zh_CN")},  {QStringLiteral("ZH"), QStringLiteral("zh_CN")},
        {QStringLiteral("CH"), QStringLiteral("zh_CN")},  {QStringLiteral("TW"), QStringLiteral("zh_TW")},
        {QStringLiteral("FR"), QStringLiteral("fr_FR")},  {QStringLiteral("DE"), QStringLiteral("de_DE")},
        {QStringLiteral("GE"), QStringLiteral("de_DE")},  {QStringLiteral("ES"), QStringLiteral("es_ES")},
        {QStringLiteral("SP"), QStringLiteral("es_ES")},  {QStringLiteral("IT"), QStringLiteral("it_IT")},
        {QStringLiteral("RU"), QStringLiteral("ru_RU")},  {QStringLiteral("PT"), QStringLiteral("pt_PT")},
        {QStringLiteral("BR"), QStringLiteral("pt_BR")},  {QStringLiteral("VN"), QStringLiteral("vi_VN")},
        {QStringLiteral("VI"), QStringLiteral("vi_VN")},  {QStringLiteral("TH"), QStringLiteral("th_TH")},
    };
    const auto it = kUsual.constFind(n);
    if (it != kUsual.constEnd()) return it.value();
    // "ENUS", "EN-US", "EN_GB", "KOKR": a language and a region.
    static const QRegularExpression pair(QStringLiteral("^([A-Z]{2})[-_]?([A-Z]{2})$"));
    const QRegularExpressionMatch m = pair.match(n);
    if (m.hasMatch()) {
        const QString first = m.captured(1);
        const auto known = kUsual.constFind(first);
        // A first half the table knows lends its language, so "KOKR" gives "ko_KR"; an unknown one
        // is lowercased, so "XXYY" gives "xx_YY".
        const QString lang =
            known != kUsual.constEnd() ? known.value().section(QLatin1Char('_'), 0, 0) : first.toLower();
        return lang + QLatin1Char('_') + m.captured(2);
    }
    return QString();
}

// Dictionaries already found stay in fDicts. Clearing fScanned makes the next lookup look through
// the new folders and work out languages again.
void TSpellCheck::SetDictionaryFolders(const QStringList& folders) {
    std::lock_guard<std::mutex> g(fMutex);
    fFolders = folders;
    fScanned = false;
}

QStringList TSpellCheck::DictionaryFolders() const {
    std::lock_guard<std::mutex> g(fMutex);
    return fFolders;
}

// Called with fMutex held. Entries are never freed before the engine: another thread may hold one.
void TSpellCheck::ScanFolders() const {
    // Runs again only after SetDictionaryFolders. An entry with the same name and file is reused,
    // so its handle and cache survive. An entry whose file is gone stays, but unlisted, so Resolve
    // no longer picks it. A name needs a readable .aff beside the .dic.
    if (fScanned) return;
    fScanned = true;
    fResolved.clear();
    for (auto& d : fDicts) d->Listed = false;
    QStringList names;
    for (const QString& folder : fFolders) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& f : files) {
            const QString name = f.chopped(4);
            const QString aff = dir.filePath(name + QStringLiteral(".aff"));
            if (names.contains(name) || !QFileInfo(aff).isReadable()) continue;
            names << name;
            TDict* same = nullptr;
            for (auto& d : fDicts)
                if (d->Name == name && d->DicPath == dir.filePath(f)) same = d.get();
            if (same) {
                same->Listed = true;
                continue;
            }
            auto d = std::make_unique<TDict>();
            d->Name = name;
            d->AffPath = aff;
            d->DicPath = dir.filePath(f);
            d->Listed = true;
            fDicts.push_back(std::move(d));
        }
    }
}

QStringList TSpellCheck::Dictionaries() const {
    std::lock_guard<std::mutex> g(fMutex);
    ScanFolders();
    QStringList names;
    for (const auto& d : fDicts)
        if (d->Listed) names << d->Name;
    names.sort();
    return names;
}

// Caches each language string's answer until the next rescan, a null answer included. An empty
// language, or no dictionaries at all, gives null.
TSpellCheck::TDict* TSpellCheck::Find(const QString& lang) const {
    std::lock_guard<std::mutex> g(fMutex);
    ScanFolders();
    if (lang.isEmpty() || fDicts.empty()) return nullptr;
    const auto known = fResolved.constFind(lang);
    if (known != fResolved.constEnd()) return known.value();
    TDict* d = Resolve(lang);
    fResolved.insert(lang, d);
    return d;
}

// Called with fMutex held.
TSpellCheck::TDict* TSpellCheck::Resolve(const QString& lang) const {
    // Tries, in order: the name as given (any case), its normal form, the bare language, en_US for
    // English, then the alphabetically first region. "EN-gb" fails as given, then "en_GB", "en"
    // and "en_US" are tried, and then, for example, "en_AU".
    auto byName = [&](const QString& n) -> TDict* {
        for (const auto& d : fDicts)
            if (d->Listed && d->Name.compare(n, Qt::CaseInsensitive) == 0) return d.get();
        return nullptr;
    };
    if (TDict* d = byName(lang)) return d;
    const QString norm = NormalLanguage(lang);
    if (norm.isEmpty()) return nullptr;
    if (TDict* d = byName(norm)) return d;
    const QString base = norm.section(QLatin1Char('_'), 0, 0);
    if (TDict* d = byName(base)) return d;
    // Another region of the language; for English the American one first, as the class names mean it.
    if (base == QLatin1String("en"))
        if (TDict* d = byName(QStringLiteral("en_US"))) return d;
    TDict* best = nullptr;
    for (const auto& d : fDicts)
        if (d->Listed && d->Name.startsWith(base + QLatin1Char('_'), Qt::CaseInsensitive) &&
            (!best || d->Name < best->Name))
            best = d.get();
    return best;
}

QString TSpellCheck::DictionaryFor(const QString& lang) const {
    const TDict* d = Find(lang);
    return d ? d->Name : QString();
}

// The block releases fMutex before Dictionaries takes it again, since std::mutex is not recursive.
bool TSpellCheck::Available() const {
    {
        std::lock_guard<std::mutex> g(fMutex);
        if (!fLib) const_cast<TSpellCheck*>(this)->fLib = std::make_unique<TLib>();
        if (!fLib->Ok()) return false;
    }
    return !Dictionaries().isEmpty();
}

// One thread opens a dictionary; a caller arriving meanwhile waits on Opened until Tried is set,
// and later callers return at once. d->Lock is released during the load, so Ready still answers.
// fMutex is taken only while d->Lock is free, as elsewhere in this file, so the two are never held
// together.
void TSpellCheck::Open(TDict* d) {
    {
        std::lock_guard<std::mutex> g(fMutex);
        if (!fLib) fLib = std::make_unique<TLib>();
    }
    std::unique_lock<std::mutex> lock(d->Lock);
    if (d->Tried) return;
    if (d->Opening) {
        d->Opened.wait(lock, [d] { return d->Tried; });
        return;
    }
    d->Opening = true;
    lock.unlock();
    void* handle = nullptr;
    bool utf8 = true, anyLatin = false;
    QByteArray charset;
    if (fLib->Ok()) {
        handle = fLib->Create(EncodeFileName(d->AffPath).constData(), EncodeFileName(d->DicPath).constData());
        if (handle) {
            // Empty, "UTF-8" and "UTF8" count as UTF-8, after trimming and uppercasing.
            charset = QByteArray(fLib->Encoding(handle)).trimmed().toUpper();
            utf8 = charset.isEmpty() || charset == "UTF-8" || charset == "UTF8";
            // A made-up word no language has: a dictionary that takes it takes any Latin letters.
            anyLatin = fLib->Spell(handle, "qxzvjkqwp") != 0;
        }
    }
    QStringList userWords;
    {
        std::lock_guard<std::mutex> g(fMutex);
        userWords = fUserWords.values();
    }
    lock.lock();
    d->Handle = handle;
    d->Utf8 = utf8;
    d->Charset = charset;
    d->AcceptsAnyLatin = anyLatin;
    if (handle)
        for (const QString& w : userWords) {
            QByteArray b;
            if (d->Encode(w, b)) fLib->Add(handle, b.constData());
        }
    // Set even when no handle was made, so a failed dictionary is not tried again. Waiters wake on
    // the notify below either way.
    d->Tried = true;
    d->Opening = false;
    lock.unlock();
    d->Opened.notify_all();
}

// Each call starts a thread that opens ko_KR, en_US, then the given languages, each dictionary
// once even when several languages resolve to it. Running rises under the lock before the thread
// starts, so a WaitLoaded right after this waits for it.
void TSpellCheck::StartLoading(const QStringList& languages) {
    QStringList wanted = {QStringLiteral("ko_KR"), QStringLiteral("en_US")};
    for (const QString& l : languages)
        if (!wanted.contains(l)) wanted << l;
    std::vector<TDict*> dicts;
    for (const QString& l : wanted)
        if (TDict* d = Find(l))
            if (std::find(dicts.begin(), dicts.end(), d) == dicts.end()) dicts.push_back(d);
    std::lock_guard<std::mutex> g(fWorkers->Lock);
    ++fWorkers->Running;
    fWorkers->Threads.emplace_back([this, dicts] {
        for (TDict* d : dicts) Open(d);
        // Before the count drops, so that whoever waits sees the direct receivers done.
        emit Loaded();
        {
            std::lock_guard<std::mutex> w(fWorkers->Lock);
            --fWorkers->Running;
        }
        fWorkers->Done.notify_all();
    });
}

// Returns at once when no loader is running.
void TSpellCheck::WaitLoaded() {
    std::unique_lock<std::mutex> lock(fWorkers->Lock);
    fWorkers->Done.wait(lock, [this] { return fWorkers->Running == 0; });
}

// A language without a dictionary is ready, since there is nothing to load.
bool TSpellCheck::Ready(const QString& lang) const {
    TDict* d = Find(lang);
    if (!d) return true;
    std::lock_guard<std::mutex> g(d->Lock);
    return d->Tried;
}

// A word passes whenever no answer can be had: an empty word, no dictionary, or a dictionary that
// failed to open. User and ignored words are checked before the cache, so changing them needs no
// cache clearing. Open blocks until the load ends.
bool TSpellCheck::IsCorrect(const QString& word, const QString& lang) {
    if (word.isEmpty()) return true;
    {
        std::lock_guard<std::mutex> g(fMutex);
        if (fUserWords.contains(word) || fIgnored.contains(word)) return true;
    }
    TDict* d = Find(lang);
    if (!d) return true;
    Open(d);
    std::lock_guard<std::mutex> g(d->Lock);
    if (!d->Handle) return true;
    const auto it = d->Cache.constFind(word);
    if (it != d->Cache.constEnd()) return it.value();
    bool ok = false;
    // With such a dictionary, a word whose letters are all Latin is marked wrong, for example
    // "hello" in a Korean one. Digits and marks are not letters; a single non-Latin letter sends
    // the word to Hunspell.
    bool isLatin = d->AcceptsAnyLatin;
    if (isLatin)
        for (const QChar c : word)
            if (c.isLetter() && c.script() != QChar::Script_Latin) {
                isLatin = false;
                break;
            }
    if (isLatin) {
        // Its "yes" to Latin letters says nothing; such a word is not known to it.
        ok = false;
    } else {
        QByteArray b;
        ok = d->Encode(word, b) && fLib->Spell(d->Handle, b.constData()) != 0;
    }
    if (d->Cache.size() >= kCacheLimit) d->Cache.clear();
    d->Cache.insert(word, ok);
    return ok;
}

// Up to max suggestions in Hunspell's order, with empty decodings and repeats dropped. The list is
// freed with the count Hunspell gave, even when fewer were used.
QStringList TSpellCheck::Suggest(const QString& word, const QString& lang, int max) {
    QStringList out;
    TDict* d = Find(lang);
    if (!d || word.isEmpty() || max <= 0) return out;
    Open(d);
    std::lock_guard<std::mutex> g(d->Lock);
    if (!d->Handle) return out;
    QByteArray b;
    if (!d->Encode(word, b)) return out;
    char** list = nullptr;
    const int n = fLib->Suggest(d->Handle, &list, b.constData());
    for (int i = 0; i < n && out.size() < max; ++i) {
        const QString s = d->Decode(list[i]);
        if (!s.isEmpty() && !out.contains(s)) out << s;
    }
    if (list) fLib->FreeList(d->Handle, &list, n);
    return out;
}

// Reads UTF-8 with an optional BOM, one word per line, trimmed, blanks skipped. An empty name or a
// missing file gives no words.
void TSpellCheck::SetUserWordFile(const QString& fileName) {
    QSet<QString> words;
    if (!fileName.isEmpty() && FileExists(fileName)) {
        QByteArray bytes;
        try {
            bytes = ReadRegularFileBytes(fileName);
        } catch (const ECalvettaError&) {
            // An unreadable list checks as an empty one; adding a word then says why it cannot be written.
        }
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        for (const QByteArray& line : bytes.split('\n')) {
            const QString w = QString::fromUtf8(line).trimmed();
            if (!w.isEmpty()) words.insert(w);
        }
    }
    std::vector<TDict*> open;
    // Whether any old word is missing from the new list; this decides below between adding words
    // to a handle and reopening it.
    bool dropped = false;
    {
        std::lock_guard<std::mutex> g(fMutex);
        for (const QString& w : std::as_const(fUserWords))
            if (!words.contains(w)) dropped = true;
        fUserWordFile = fileName;
        fUserWords = words;
        for (const auto& d : fDicts) open.push_back(d.get());
    }
    for (TDict* d : open) {
        std::lock_guard<std::mutex> g(d->Lock);
        d->Cache.clear();
        // Unopened dictionaries receive the list when Open runs; one being opened is left to its
        // opener.
        if (!d->Handle || d->Opening) continue;
        if (dropped) {
            // A handle cannot forget a word it was given without forbidding it (which would refuse a word the
            // dictionary itself knows), so it is opened again with the new list at its next use.
            fLib->Destroy(d->Handle);
            d->Handle = nullptr;
            d->Tried = false;
            continue;
        }
        for (const QString& w : words) {
            QByteArray b;
            if (d->Encode(w, b)) fLib->Add(d->Handle, b.constData());
        }
    }
    emit WordsChanged();
}

QString TSpellCheck::UserWordFile() const {
    std::lock_guard<std::mutex> g(fMutex);
    return fUserWordFile;
}

QStringList TSpellCheck::UserWords() const {
    std::lock_guard<std::mutex> g(fMutex);
    QStringList l = fUserWords.values();
    l.sort();
    return l;
}

// Drops the word's cached answer in each dictionary and gives it to each open handle, then emits
// WordsChanged. When a file is set, the whole sorted list is written to it.
void TSpellCheck::AddUserWord(const QString& word) {
    const QString w = word.trimmed();
    if (w.isEmpty()) return;
    QString file;
    QStringList all;
    std::vector<TDict*> open;
    {
        std::lock_guard<std::mutex> g(fMutex);
        fUserWords.insert(w);
        file = fUserWordFile;
        all = fUserWords.values();
        for (const auto& d : fDicts) open.push_back(d.get());
    }
    for (TDict* d : open) {
        std::lock_guard<std::mutex> g(d->Lock);
        d->Cache.remove(w);
        // So that its forms and suggestions know it too.
        QByteArray b;
        if (d->Handle && d->Encode(w, b)) fLib->Add(d->Handle, b.constData());
    }
    emit WordsChanged();
    if (file.isEmpty()) return;
    all.sort();
    QByteArray bytes;
    for (const QString& s : all) bytes += s.toUtf8() + '\n';
    WriteFileAtomic(file, bytes);
}

// Kept only in memory; nothing in this file writes ignored words out.
void TSpellCheck::Ignore(const QString& word) {
    if (word.isEmpty()) return;
    {
        std::lock_guard<std::mutex> g(fMutex);
        fIgnored.insert(word);
    }
    emit WordsChanged();
}

bool TSpellCheck::IsIgnored(const QString& word) const {
    std::lock_guard<std::mutex> g(fMutex);
    return fIgnored.contains(word);
}

// Keys are trimmed and uppercased and blank choices dropped, so a lookup of "ko " finds a choice
// set for "KO".
void TSpellCheck::SetClassChoices(const QHash<QString, QString>& choices) {
    QHash<QString, QString> upper;
    for (auto it = choices.constBegin(); it != choices.constEnd(); ++it)
        if (!it.value().trimmed().isEmpty()) upper.insert(it.key().trimmed().toUpper(), it.value().trimmed());
    std::lock_guard<std::mutex> g(fMutex);
    fChoices = upper;
}

QString TSpellCheck::ClassChoice(const QString& className) const {
    std::lock_guard<std::mutex> g(fMutex);
    return fChoices.value(className.trimmed().toUpper());
}

// A rule "'en-US', ko" gives "en_US" from its first entry with quotes removed. "kr-KR" normalizes
// to "kr_KR" and becomes ko_KR.
QString TSpellCheck::ClassLanguage(const TSAMIStyle& style, const QString& className) const {
    const QString choice = ClassChoice(className);
    if (!choice.isEmpty()) return choice;
    const QString rule = style.GetValue(QLatin1Char('.') + className, QStringLiteral("lang")).trimmed();
    if (!rule.isEmpty()) {
        const QString n =
            NormalLanguage(rule.section(QLatin1Char(','), 0, 0).remove(QLatin1Char('"')).remove(QLatin1Char('\'')));
        // "kr-KR" is a common slip for Korean in SAMI files (no dictionary is made for the language "kr").
        if (n == QLatin1String("kr") || n.startsWith(QLatin1String("kr_"))) return QStringLiteral("ko_KR");
        if (!n.isEmpty()) return n;
    }
    return LanguageOfClassName(className);
}
