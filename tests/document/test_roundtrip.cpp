// Real files: load, write, load again to the same model; the usual layout comes back byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DocTestUtil.h"
#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/TextFile.h"

namespace {

QStringList CorpusFiles() {
    QDir dir(QStringLiteral(CALVETTA_CORPUS "/sami"));
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*.smi"), QStringLiteral("*.sami")}, QDir::Files))
        out << dir.filePath(f);
    // A missing fixture folder must fail the suite, never pass it with nothing compared.
    EXPECT_EQ(out.size(), 6) << "corpus fixtures missing in " << dir.path().toStdString();
    return out;
}

bool HasBlankRawText(const TSAMIFile& doc) {
    for (int i = 0; i < doc.BODY.Count(); ++i)
        for (const TSAMINode* n = doc.BODY[i]; n; n = n->SubNode)
            if (n->cType == TSMINodeType::TYPE_RAWTEXT && n->sText.trimmed().isEmpty()) return true;
    return false;
}

QString WithoutBlanks(const QString& s) {
    QString out;
    for (QChar c : s)
        if (!c.isSpace()) out += c;
    return out;
}

// The model without white space: blank text nodes left out, texts without blanks.
QString ContentDump(const TSAMIFile& doc) {
    QString out = WithoutBlanks(doc.Head.ToStringList().join(QString())) + QLatin1Char('\n');
    for (int i = 0; i < doc.BODY.Count(); ++i)
        for (const TSAMINode* n = doc.BODY[i]; n; n = n->SubNode)
            if (n->cType != TSMINodeType::TYPE_RAWTEXT || !n->sText.trimmed().isEmpty())
                out += QStringLiteral("%1|%2|%3|%4|%5\n")
                           .arg(int(n->cType))
                           .arg(n->iSync)
                           .arg(n->sClass, n->sID, WithoutBlanks(n->sText));
    return out + WithoutBlanks(doc.Tail.ToStringList().join(QString()));
}

TEST(RoundTrip, QuotedValuesLoadAndAreWrittenBare) {
    // A file from an editor that quotes its values, with closing tags the loader keeps as text.
    const QString text = ReadTextFile(QStringLiteral(CALVETTA_CORPUS "/sami/smi_formatted.smi"));
    TSAMIFile a;
    a.LoadSAMI(text, loNone);
    ASSERT_EQ(a.BODY.SyncCount(), 4);
    QStringList syncs, captions;
    for (int i = 0; i < a.BODY.Count(); ++i)
        if (const TSAMINode* s = a.BODY[i]; s->IsSync()) {
            syncs << QString::number(s->iSync);
            ASSERT_NE(s->SubNode, nullptr);
            EXPECT_EQ(s->SubNode->sClass, QStringLiteral("ENCC"));
            captions << s->SubNode->sText.simplified();
        }
    EXPECT_EQ(syncs.join(QLatin1Char(' ')), QStringLiteral("9209 12312 14848 17350"));
    EXPECT_EQ(captions[0], QStringLiteral("( clock ticking ) </P></SYNC>"));
    EXPECT_EQ(captions[1], QStringLiteral("&nbsp;"));
    EXPECT_TRUE(captions[3].startsWith(QStringLiteral("we have this vision of Einstein")));
    const QString out = a.WriteText();
    EXPECT_TRUE(out.contains(QStringLiteral("<SYNC Start=9209><P Class=ENCC>")));
    EXPECT_FALSE(out.contains(QStringLiteral("start=\"")));
}

TEST(RoundTrip, CorpusFilesLoadWriteAndLoadAgain) {
    const QStringList files = CorpusFiles();
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir tmp;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        TTextFormat format;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        const QString text = DecodeText(original, &format);
        TSAMIFile a;
        ASSERT_NO_THROW(a.LoadSAMI(text, loNone));
        EXPECT_TRUE(a.Filled());
        // Every well-formed sync tag of the file, its value quoted or not, is a sync of the body, wherever
        // the file puts its body tag.
        int syncTags = 0;
        TRegExpr tag(
            QStringLiteral("<SYNC[ \\t]+START[ \\t]*=[ \\t]*(\"[-+]?[0-9]+(ms)?\"|'[-+]?[0-9]+(ms)?'|"
                           "[-+]?[0-9]+(ms)?)[ \\t]*>"));
        for (bool found = tag.Exec(text); found; found = tag.ExecNext()) ++syncTags;
        EXPECT_EQ(a.BODY.SyncCount(), syncTags);
        EXPECT_FALSE(a.SyncTagsUnread());
        const QString out = tmp.filePath(QFileInfo(file).fileName());
        // Files saved as UTF-8 without a mark read as code page 949 with replacement characters, which
        // code page 949 cannot write back: those go out as UTF-8.
        try {
            a.Write(out, format.Encoding);
        } catch (const EEncodingError&) {
            a.Write(out, TTextEncoding::encUtf8);
        }
        TSAMIFile b;
        b.SetSAMI(out, loNone);
        if (HasBlankRawText(a)) {
            // Blank text between the nodes of an indented file is written behind the paragraphs of its
            // sync, so only white space may move; every sync, class and text stays.
            EXPECT_EQ(ContentDump(a), ContentDump(b));
        } else {
            EXPECT_EQ(DumpModel(a), DumpModel(b));
            // A second write is stable.
            EXPECT_EQ(a.WriteText(), b.WriteText());
        }
    }
}

}  // namespace
