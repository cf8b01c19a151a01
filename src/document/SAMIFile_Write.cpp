// TSAMIFile writing (file, line list, editor, plain text) and the header changes.
#include "SAMIFile.h"

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIEditor.h"
#include "document/SAMIServices.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

#include <QStringEncoder>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QLatin1String kCrLf("\r\n");

// Receives the written text piece by piece and turns it into the file's bytes.
class TPieceEncoder {
public:
    virtual ~TPieceEncoder() = default;
    virtual void Encode(QStringView piece) = 0;
};

// Appends straight into one buffer sized up front: QString's append checks sharing and capacity and
// converts Latin-1 on every call, which for half a million small pieces costs more than the copying.
// Given an encoder, the buffer is a small one, handed to the encoder each time it fills, so a large
// document is never held whole as text.
class TTextOut {
public:
    explicit TTextOut(qsizetype capacity) { Grow(capacity); }
    explicit TTextOut(TPieceEncoder* enc) : fEnc(enc) { Grow(kChunk); }
    void Put(QStringView s) {
        Room(s.size());
        std::memcpy(fPos, s.data(), size_t(s.size()) * sizeof(QChar));
        fPos += s.size();
    }
    template <std::size_t N>
    void Put(const char (&s)[N]) {
        Room(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) *fPos++ = QChar(uchar(s[i]));
    }
    void PutCrLf() { Put("\r\n"); }
    void PutNumber(int32_t v) {
        char16_t buf[12];
        int n = 0;
        uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        do {
            buf[n++] = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u);
        Room(n + 1);
        if (v < 0) *fPos++ = QLatin1Char('-');
        while (n) *fPos++ = QChar(buf[--n]);
    }
    // The tag GetTagText gives, without building a temporary text.
    void PutTag(const TSAMINode* n) {
        if (n->cType == TSMINodeType::TYPE_SYNC) {
            Put("<SYNC Start=");
            PutNumber(n->iSync);
            Put(">");
        } else if (n->cType == TSMINodeType::TYPE_PARM) {
            if (n->sClass.isEmpty()) {
                Put("<P>");
                return;
            }
            Put("<P Class=");
            Put(n->sClass);
            if (!n->sID.isEmpty()) {
                Put(" ID=");
                Put(n->sID);
            }
            Put(">");
        }
    }
    QString Take() {
        fOut.truncate(fPos - fBase);
        return std::move(fOut);
    }
    void Finish() { Encode(true); }

private:
    static constexpr qsizetype kChunk = 16384;
    void Room(qsizetype n) {
        if (fEnd - fPos >= n) return;
        if (fEnc) {
            Encode(false);
            if (fEnd - fPos >= n) return;
        }
        Grow(n);
    }
    void Grow(qsizetype n) {
        const qsizetype used = fPos - fBase;
        fOut.resize(std::max(used + n, fOut.size() * 2));
        fBase = fOut.data();
        fPos = fBase + used;
        fEnd = fBase + fOut.size();
    }
    // Encodes what the buffer holds and empties it. A high surrogate at its end waits for the next round,
    // so a pair is never split between two calls and the bytes are those of encoding the whole text at once.
    void Encode(bool final) {
        const qsizetype count = fPos - fBase;
        const qsizetype keep = (!final && count > 0 && fBase[count - 1].isHighSurrogate()) ? 1 : 0;
        fEnc->Encode(QStringView(fBase, count - keep));
        if (keep) fBase[0] = fBase[count - 1];
        fPos = fBase + keep;
    }
    QString fOut;
    QChar* fBase = nullptr;
    QChar* fPos = nullptr;
    QChar* fEnd = nullptr;
    TPieceEncoder* fEnc = nullptr;
};

// UTF-8 behind its mark, straight into the file.
class TUtf8Pieces : public TPieceEncoder {
public:
    explicit TUtf8Pieces(TByteSink& sink) : fSink(sink) { fSink.Write("\xEF\xBB\xBF", 3); }
    void Encode(QStringView piece) override {
        const qsizetype need = fEnc.requiredSpace(piece.size());
        if (fBytes.size() < need) fBytes.resize(need);
        char* end = fEnc.appendToBuffer(fBytes.data(), piece);
        fSink.Write(fBytes.constData(), end - fBytes.constData());
    }

private:
    TByteSink& fSink;
    QStringEncoder fEnc{QStringEncoder::Utf8};
    QByteArray fBytes;  // one piece's bytes
};

// UTF-16 little-endian behind its mark, straight into the file: the code units as they are, lone
// surrogates too.
class TUtf16Pieces : public TPieceEncoder {
public:
    explicit TUtf16Pieces(TByteSink& sink) : fSink(sink) { fSink.Write("\xFF\xFE", 2); }
    void Encode(QStringView piece) override {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            fSink.Write(reinterpret_cast<const char*>(piece.data()), piece.size() * 2);
        } else {
            fBytes.resize(piece.size() * 2);
            qToLittleEndian<char16_t>(piece.utf16(), piece.size(), fBytes.data());
            fSink.Write(fBytes.constData(), fBytes.size());
        }
    }

private:
    TByteSink& fSink;
    QByteArray fBytes;
};

// Code page 949 gathered in memory: a character it cannot hold is refused before any file is touched.
// The refusal names the line and the index in the whole text, as encoding the whole text at once would.
class TCp949Pieces : public TPieceEncoder {
public:
    void Encode(QStringView piece) override {
        qsizetype bad = 0;
        if (!UnicodeToCp949(piece, fPiece, &bad)) throw Cp949Refusal(piece, bad, fLines, fChars);
        Bytes.append(fPiece);
        fLines += piece.count(QLatin1Char('\n'));
        fChars += piece.size();
    }
    QByteArray Bytes;

private:
    QByteArray fPiece;
    qsizetype fLines = 0, fChars = 0;
};

// An upper bound of the written text's length in characters.
qsizetype TextSizeBound(const TSAMIFile& doc) {
    const TStrList& Head = doc.Head;
    const TStrList& Tail = doc.Tail;
    const TSAMINodeList& BODY = doc.BODY;
    qsizetype size = 0;
    for (const QString& h : Head.Items()) size += h.size() + 2;
    for (int i = 0; i < BODY.Count(); ++i) {
        const TSAMINode* n = BODY[i];
        size += n->sText.size() + 40;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
            size += p->sText.size() + p->sClass.size() + p->sID.size() + 40;
    }
    for (const QString& t : Tail.Items()) size += t.size() + 2;
    return size + 64;
}

void WriteBody(const TSAMIFile& doc, TTextOut& out, bool headAndTail = true) {
    static const TStrList none;
    const TStrList& Head = headAndTail ? doc.Head : none;
    const TStrList& Tail = headAndTail ? doc.Tail : none;
    const TSAMINodeList& BODY = doc.BODY;
    for (const QString& h : Head.Items()) {
        out.Put(h);
        out.PutCrLf();
    }
    for (int i = 0; i < BODY.Count(); ++i) {
        const TSAMINode* n = BODY[i];
        switch (n->cType) {
            case TSMINodeType::TYPE_COMMENT:
            case TSMINodeType::TYPE_RAWTEXT:
                out.Put(n->sText);
                out.PutCrLf();
                break;
            case TSMINodeType::TYPE_PARM:
                out.PutTag(n);
                out.Put(n->sText);
                out.PutCrLf();
                break;
            case TSMINodeType::TYPE_SYNC:
                // Without paragraphs the tag stays at the start of the next line written.
                out.PutTag(n);
                for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
                    out.PutTag(p);
                    out.Put(p->sText);
                    out.PutCrLf();
                }
                break;
        }
    }
    for (const QString& t : Tail.Items()) {
        out.Put(t);
        out.PutCrLf();
    }
}
}  // namespace

QString TSAMIFile::WriteText() const {
    TTextOut out(TextSizeBound(*this));
    WriteBody(*this, out);
    return out.Take();
}

QString TSAMIFile::WriteBodyText() const {
    TTextOut out(TextSizeBound(*this));
    WriteBody(*this, out, false);
    return out.Take();
}

void TSAMIFile::Write(const QString& sFileName, TTextEncoding encoding) const {
    // A document whose load did not complete holds only part of its file; writing it would lose the rest.
    if (!fFilled) throw ECalvettaError(QStringLiteral("자막을 끝까지 읽지 못해 저장할 수 없습니다: %1").arg(sFileName));
    TTextFormat f;
    f.Encoding = encoding == TTextEncoding::encUnknown ? TTextEncoding::encDefault : encoding;
    // The same bytes EncodeText gives for WriteText, encoded piece by piece without the whole text.
    if (f.Encoding == TTextEncoding::encUtf8 || f.Encoding == TTextEncoding::encUnicode) {
        WriteFileAtomic(sFileName, [this, &f](TByteSink& sink) {
            std::unique_ptr<TPieceEncoder> enc;
            if (f.Encoding == TTextEncoding::encUtf8)
                enc = std::make_unique<TUtf8Pieces>(sink);
            else
                enc = std::make_unique<TUtf16Pieces>(sink);
            TTextOut out(enc.get());
            WriteBody(*this, out);
            out.Finish();
        });
        return;
    }
    // Encoding first: a refusal (a character code page 949 cannot hold) leaves the file untouched.
    TCp949Pieces enc;
    TTextOut out(&enc);
    WriteBody(*this, out);
    out.Finish();
    WriteFileAtomic(sFileName, enc.Bytes);
}

void TSAMIFile::Write(TStrList& lines) const {
    lines.Clear();
    QString pending;  // tags of syncs without paragraphs, put in front of the next entry
    auto add = [&](const QString& s) {
        lines.Add(pending + s);
        pending.clear();
    };
    for (const QString& h : Head.Items()) lines.Add(h);
    for (int i = 0; i < BODY.Count(); ++i) {
        const TSAMINode* n = BODY[i];
        switch (n->cType) {
            case TSMINodeType::TYPE_COMMENT:
            case TSMINodeType::TYPE_RAWTEXT: add(n->sText); break;
            case TSMINodeType::TYPE_PARM: add(n->GetTagText() + n->sText); break;
            case TSMINodeType::TYPE_SYNC:
                pending += n->GetTagText();
                for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) add(p->GetTagText() + p->sText);
                break;
        }
    }
    for (const QString& t : Tail.Items()) add(t);
    if (!pending.isEmpty()) lines.Add(pending);
}

void TSAMIFile::Renumber() {
    int line = Head.Count() + 1;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        n->itLine = line;
        if (!n->IsSync()) {
            line += LineCountOf(n->sText);
            continue;
        }
        for (TSAMINode* p = n->SubNode; p; p = p->SubNode) {
            p->itLine = line;
            line += LineCountOf(p->sText);
        }
    }
    fLineCount = line + Tail.Count();
}

void TSAMIFile::Write(ISAMIEditor& edit) {
    Renumber();
    TStrList lines;
    Write(lines);
    edit.LoadLines(lines);
}

void TSAMIFile::WriteStripText(TStrList& lines) const {
    lines.Clear();
    for (int i = 0; i < BODY.Count(); ++i) {
        const TSAMINode* n = BODY[i];
        if (n->cType == TSMINodeType::TYPE_RAWTEXT) {
            lines.Add(n->sText);
            continue;
        }
        if (!n->IsSync()) continue;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
            if (p->bIsnbsp) continue;
            qsizetype b = 0, e = p->sText.size();
            while (b < e && p->sText[b].unicode() <= 0x20) ++b;
            while (e > b && p->sText[e - 1].unicode() <= 0x20) --e;
            QString t = p->sText.mid(b, e - b);
            t.remove(kCrLf);
            lines.Add(t);
        }
    }
}

void TSAMIFile::WriteStripText(const QString& sFileName) const {
    TStrList lines;
    WriteStripText(lines);
    WriteTextFile(sFileName, lines.Text(), TTextFormat{TTextEncoding::encUtf8, false});
}

void TSAMIFile::ChangeHeader(const TStrList& strList) {
    Head = strList;
    ParseHeader();
}

void TSAMIFile::ChangeHeaderValue(const QString& header, const QString& value) {
    if (header.compare(QLatin1String("font-family"), Qt::CaseInsensitive) == 0)
        fStyle.SetValue(QStringLiteral("P"), header, value, 0);
    else
        fStyle.SetValue(QStringLiteral("P"), header, value);
    RegenerateHeader();
    ParseHeader();
}

bool TSAMIFile::ClassAddAll(const QString& className, QString* refusal) {
    if (refusal) refusal->clear();
    if (LangKind.Count() >= 2) {
        if (refusal) *refusal = QStringLiteral("언어개수가 1개를 초과한 경우는 수정할 수 없습니다");
        return false;
    }
    const auto& load = SAMIServices().LoadHeader;
    const QStringList tmpl = load ? load(className) : QStringList();
    TRegExpr classRule(SAMIPatterns::ClassRulePattern);
    TRegExpr pRule(SAMIPatterns::PRulePattern);

    QString newClass = QStringLiteral("ENCC");
    for (const QString& l : tmpl)
        if (classRule.Exec(l)) {
            newClass = classRule.Match(1);
            break;
        }
    // The template's style rules: from its P rule up to and including its first class rule.
    QStringList rules;
    int k = 0;
    while (k < tmpl.size() && !pRule.Exec(tmpl[k])) ++k;
    for (; k < tmpl.size(); ++k) {
        rules << tmpl[k];
        if (classRule.Exec(tmpl[k])) break;
    }
    // The document's own P rule region, replaced by the template's rules where it starts.
    int start = 0;
    while (start < Head.Count() && !pRule.Exec(Head[start])) ++start;
    TStrList head;
    if (start >= Head.Count()) {
        head = Head;
    } else {
        int end = start;
        if (LangKind.Count() == 1) {
            while (end < Head.Count() && !classRule.Exec(Head[end])) ++end;
        } else {
            while (end < Head.Count() && !Head[end].contains(QLatin1Char('}'))) ++end;
        }
        // Without an end mark the region is the P line alone, so the rest of the header is never lost.
        if (end >= Head.Count()) end = start;
        for (int i = 0; i < start; ++i) head.Add(Head[i]);
        for (const QString& r : rules) head.Add(r);
        for (int i = end + 1; i < Head.Count(); ++i) head.Add(Head[i]);
    }
    Head = head;
    LangKind.Clear();
    LangKind.Add(newClass);
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* n = BODY[i];
        if (n->cType == TSMINodeType::TYPE_PARM) {  // a paragraph before the first sync
            n->iHasLang = 1;
            n->sClass = newClass;
        }
        if (!n->IsSync()) continue;
        n->iHasLang = 1;
        for (TSAMINode* p = n->SubNode; p; p = p->SubNode) {
            p->iHasLang = 1;
            p->sClass = newClass;
        }
    }
    BodyChanged();
    return true;
}
