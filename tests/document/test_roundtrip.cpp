// Real files: load, write, load again to the same model; the usual layout comes back byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DocTestUtil.h"
#include "document/Errors.h"
#include "document/TextFile.h"

namespace {

QStringList CorpusFiles() {
    QDir dir(QStringLiteral(CALVETTA_CORPUS "/sami"));
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*.smi"), QStringLiteral("*.sami")}, QDir::Files))
        out << dir.filePath(f);
    return out;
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
        EXPECT_EQ(DumpModel(a), DumpModel(b));
        // A second write is stable.
        EXPECT_EQ(a.WriteText(), b.WriteText());
    }
}

}  // namespace
