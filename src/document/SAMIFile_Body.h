// The loader's body phase: the body of a SAMI text read into nodes, a large body in parts on several
// threads (SAMIFile_Body.cpp), and the paragraph tidying {loBR} does. Internal to the document folder.
#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/SAMIFile.h"
#include "document/SAMIReader.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

// Where and how the body ended.
struct TBodyEnd {
    bool Closed = false;  // met </BODY> or </SAMI>; Closing holds that tag ("</BODY>" in front of a lone "</SAMI>")
    QString Closing;
    bool SyncLike = false;          // met a tag that begins like a sync tag but is none
    TSAMIReader::TMark Stop{0, 0};  // where reading ended
};

// Reads the body from Start and appends its nodes to the document's body. With MarkLater the paragraphs
// are left unmarked for MarkParagraphs. A sync value beyond 32 bits raises EConvertError naming its
// line; the nodes before it stay in the body.
TBodyEnd ReadBody(TSAMIFile& doc, const QString& buffer, TSAMIReader::TMark start, bool markLater);

// Marks every paragraph of every sync: a clearing paragraph gets "&nbsp;", each its language mask, and
// each sync the union of its paragraphs' masks.
void MarkParagraphs(TSAMIFile& doc);

// What {loBR} does to the text of a paragraph that is not clearing: doubled "<br>" marks made one, blank
// lines dropped, a "<br>" before every break that needs one and none at the end.
void TidyBreakMarks(QString& text);

// ---- Rules the loader and the cue builder share ----

namespace body {

inline bool StartsCi(QStringView s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

inline bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// "&nbsp;" in any case (as written almost always: compared exactly first).
inline bool IsNbspWord(QStringView w) {
    static constexpr char16_t kWord[] = u"&nbsp;";
    return (w.size() == 6 && std::equal(kWord, kWord + 6, reinterpret_cast<const char16_t*>(w.utf16()))) ||
           w.compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0;
}

// A paragraph longer than this (its text so far and the next piece) that ends a line is closed as a runaway:
// what follows becomes raw text.
constexpr qsizetype kRunawayLength = 1000;

// What a complete tag X ("<...>", at least two characters) may be to the body reader, from its first
// characters alone: for a sync or paragraph tag the kind's own matcher decides whether it is one.
enum class TBodyTag { Text, Sync, Paragraph, End, Comment };
inline TBodyTag BodyTagKind(QStringView x) {
    switch (x[1].unicode()) {
        case u'S':
        case u's':
        case 0x017F:  // caseless matching pairs the long s with S
            return TBodyTag::Sync;
        case u'P':
        case u'p': return TBodyTag::Paragraph;
        case u'/':
            return StartsCi(x, QLatin1String("</SAMI")) || StartsCi(x, QLatin1String("</BODY")) ? TBodyTag::End
                                                                                                : TBodyTag::Text;
        case u'!': return x.startsWith(QLatin1String("<!--")) ? TBodyTag::Comment : TBodyTag::Text;
        default: return TBodyTag::Text;
    }
}

// Class names, interned for the process: copying one into every paragraph then costs no reference
// counting. The table is small and bounded; names beyond it are ordinary strings.
QString InternClassName(QStringView v);

// The sync tag's digits: the form every writer uses ("<SYNC Start=123>") is read directly, any other
// goes through the full matcher.
inline bool SyncTagValue(QStringView x, QStringView& digits) {
    static constexpr char16_t kUsual[] = u"<SYNC Start=";
    constexpr qsizetype kLen = 12;
    const qsizetype n = x.size();
    if (n > kLen + 1 && n <= kLen + 11 && x[n - 1] == QLatin1Char('>') &&
        std::equal(kUsual, kUsual + kLen, reinterpret_cast<const char16_t*>(x.utf16()))) {
        bool allDigits = true;
        for (qsizetype i = kLen; i < n - 1 && allDigits; ++i)
            allDigits = x[i] >= QLatin1Char('0') && x[i] <= QLatin1Char('9');
        if (allDigits) {
            digits = x.mid(kLen, n - 1 - kLen);
            return true;
        }
    }
    return MatchSyncTag(x, digits);
}

// "<SYNC" in any case followed by a blank or ">": what a reader takes for a sync tag.
inline bool LooksLikeSyncTag(QStringView x) {
    if (x.size() < 6 || !StartsCi(x, QLatin1String("<SYNC"))) return false;
    const QChar c = x[5];
    return c == QLatin1Char('>') || c.unicode() <= 0x20;
}

// What a paragraph tag gives its node; files repeat a handful of such tags on every line.
struct TParagraphTag {
    QString Tag;
    QString Class;
    QString ID;
};

// Shared class names and the marks every paragraph of a sync gets: clearing or not, language mask.
class TParagraphMarks {
public:
    explicit TParagraphMarks(const TSAMIFile& doc) : fDoc(doc) { fTags.reserve(8); }

    // The paragraph a tag opens (class and ID shared between equal tags), or null for no paragraph tag.
    const TParagraphTag* ParagraphTag(QStringView x) {
        for (const TParagraphTag& t : fTags)
            if (t.Tag.size() == x.size() && std::equal(x.begin(), x.end(), t.Tag.constBegin())) return &t;
        if (!MatchParagraphTag(x)) return nullptr;
        TParagraphTag t;
        t.Tag = x.toString();
        QStringView cls, id;
        if (MatchParagraphClass(x, cls, id)) {
            t.Class = ClassName(cls);
            if (!id.isEmpty()) t.ID = id.toString();
        }
        if (fTags.size() < 8) {
            fTags.push_back(std::move(t));
            return &fTags.back();
        }
        fSpare = std::move(t);
        return &fSpare;
    }

    // Only tags and white space (also nothing), or "&nbsp;" among them: a clearing paragraph.
    static bool IsClearing(QStringView t) {
        return t.size() == 6 ? IsNbspWord(t) || IsTagsOnly(t) : MayBeClearing(t) && (IsTagsOnly(t) || IsNbspOnly(t));
    }

    void Mark(TSAMINode* s, TSAMINode* p) { Mark(s, p, IsClearing(p->sText)); }
    // Clearing: what IsClearing says of the paragraph's text, for a caller that asked already.
    void Mark(TSAMINode* s, TSAMINode* p, bool clearing) {
        if (clearing) {
            if (p->sText.size() != 6 || p->sText != QLatin1String("&nbsp;")) p->sText = QStringLiteral("&nbsp;");
            p->bIsnbsp = true;
            s->bIsnbsp = true;
        }
        p->iHasLang = MaskOf(p->sClass);
        s->iHasLang |= p->iHasLang;
    }

private:
    // A clearing text starts, after white space, with a tag or "&", or is nothing but white space.
    static bool MayBeClearing(QStringView t) {
        for (QChar c : t) {
            if (IsAsciiSpace(c.unicode())) continue;
            return c == QLatin1Char('<') || c == QLatin1Char('&');
        }
        return true;
    }
    int32_t MaskOf(const QString& cls) {
        // The usual case: the class of the paragraph before. The name is held, so its storage is not reused.
        if (fHaveLast && cls.constData() == fLastName.constData() && cls.size() == fLastName.size()) return fLastMask;
        fLastMask = FindMask(cls);
        fLastName = cls;
        fHaveLast = true;
        return fLastMask;
    }
    int32_t FindMask(const QString& cls) {
        for (const auto& [name, mask] : fMasks)
            if (name.constData() == cls.constData() && name.size() == cls.size()) return mask;
        const int32_t mask = fDoc.GetClassLangKind(cls);
        if (fMasks.size() < 16) fMasks.emplace_back(cls, mask);
        return mask;
    }

    // Class names repeat on every paragraph: one string per distinct name.
    QString ClassName(QStringView v) {
        for (const QString& s : fNames)
            if (s.size() == v.size() && std::equal(v.begin(), v.end(), s.constBegin())) return s;
        QString s = InternClassName(v);
        if (fNames.size() < 16) fNames.push_back(s);
        return s;
    }

    const TSAMIFile& fDoc;
    std::vector<QString> fNames;
    std::vector<TParagraphTag> fTags;  // reserved, so pointers into it stay valid
    TParagraphTag fSpare;
    std::vector<std::pair<QString, int32_t>> fMasks;
    QString fLastName;
    int32_t fLastMask = 0;
    bool fHaveLast = false;
};

}  // namespace body
