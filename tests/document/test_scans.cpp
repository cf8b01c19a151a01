// The text scans that have vector routines read every text alike with them and with their plain twins,
// at every length and offset around the width of a vector.
#include <gtest/gtest.h>

#include <QString>
#include <random>
#include <string>
#include <vector>

#include "convert/ConvertUtil.h"
#include "document/SAMIFile.h"
#include "document/SAMIReader.h"
#include "document/Simd.h"
#include "document/TextFile.h"

namespace {

// Runs Fn with the vector routines on and off and gives both results; the switch is put back after.
template <class Fn>
auto BothWays(Fn&& fn) {
    simd::SetEnabled(false);
    auto plain = fn();
    simd::SetEnabled(true);
    auto vector = fn();
    return std::make_pair(plain, vector);
}

// Random texts from pieces that each scan treats apart, so the special characters land at every offset
// within and across vector widths.
template <class Piece>
QString RandomText(std::mt19937& rng, const std::vector<Piece>& pieces, int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += QString::fromUtf8(pieces[rng() % pieces.size()]);
    return out;
}

std::string Hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

}  // namespace

TEST(PlainAndVectorScans, Utf8DecodingAndChecking) {
    // Runs of ASCII of several lengths, characters of two, three and four bytes, and forms that are no UTF-8.
    const std::vector<QByteArray> pieces = {
        "a",        "abcdefg",      "0123456789abcdef", "\r\n", "\xED\x95\x9C", "\xC2\xB4", "\xF0\x9F\x98\x80",
        "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF",         "\xEC\x95",
    };
    std::mt19937 rng(7);
    int bad = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int count = rng() % 12;
        for (int i = 0; i < count; ++i) {
            // Mostly well-formed, so the error lands late as often as early.
            const std::size_t k = rng() % (rng() % 8 ? 7 : pieces.size());
            bytes += pieces[k];
        }
        const auto [plain, vector] = BothWays([&] {
            std::vector<char16_t> out(std::size_t(bytes.size()) + 1);
            const qsizetype n = DecodeWellFormedUtf8(bytes.constData(), bytes.size(), out.data());
            out.resize(std::size_t(std::max<qsizetype>(n, 0)));
            return std::make_tuple(n, out, IsWellFormedUtf8(bytes.constData(), bytes.size()));
        });
        ASSERT_EQ(plain, vector) << Hex(bytes);
        // Well-formed bytes decode as Qt decodes them.
        if (std::get<0>(plain) >= 0) {
            const QString expected = QString::fromUtf8(bytes);
            ASSERT_EQ(QString::fromUtf16(std::get<1>(plain).data(), std::get<0>(plain)), expected) << Hex(bytes);
        } else {
            ++bad;
        }
    }
    EXPECT_GT(bad, 100);
}

TEST(PlainAndVectorScans, LineBreaksInCharactersAndBytes) {
    const std::vector<const char*> pieces = {"x", "가나다라마바사아", "\r", "\n", "\r\n", "0123456789abcdefghij"};
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        const QString text = RandomText(rng, pieces, int(rng() % 10));
        const QByteArray bytes = text.toUtf8();
        const auto [plain, vector] = BothWays([&] {
            std::vector<qsizetype> at;
            for (qsizetype i = 0; i <= text.size(); ++i)
                at.push_back(convert::NextLineBreak(reinterpret_cast<const char16_t*>(text.utf16()), i, text.size()));
            for (qsizetype i = 0; i <= bytes.size(); ++i)
                at.push_back(convert::NextLineBreak(bytes.constData(), i, bytes.size()));
            return at;
        });
        ASSERT_EQ(plain, vector) << text.toStdString();
    }
}

TEST(PlainAndVectorScans, SamiPieces) {
    const std::vector<const char*> pieces = {
        "<SYNC Start=10>", "<P Class=KRCC>",  "\r\n", "\n", "text ", "한국어 자막", ">", "<", "<br>",
        "&nbsp;",          "0123456789abcdef"};
    std::mt19937 rng(13);
    for (int round = 0; round < 2000; ++round) {
        const QString text = RandomText(rng, pieces, int(rng() % 16));
        const auto [plain, vector] = BothWays([&] {
            QStringList read;
            TSAMIReader r(text);
            while (!r.Eof()) {
                QString piece;
                const int kind = int(r.ReadText(piece));
                read << QStringLiteral("%1 %2 %3").arg(kind).arg(r.CurLineCount()).arg(piece);
            }
            return read;
        });
        ASSERT_EQ(plain, vector) << text.toStdString();
    }
}

// A body long enough to be read in parts, each part counting the line breaks before it.
TEST(PlainAndVectorScans, BodiesReadInParts) {
    QString text = QStringLiteral("<SAMI>\r\n<BODY>\r\n");
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("<SYNC Start=%1><P Class=KRCC>\r\n줄 %1<br>\nnext\r\n").arg(i * 1000);
    text += QStringLiteral("</BODY>\r\n</SAMI>\r\n");
    SetLoadParts(256, 4);
    const auto [plain, vector] = BothWays([&] {
        TSAMIFile doc;
        doc.LoadSAMI(text, loBR);
        QStringList lines;
        for (int i = 0; i < doc.BODY.Count(); ++i)
            lines << QStringLiteral("%1 %2 %3")
                         .arg(doc.BODY[i]->itLine)
                         .arg(doc.BODY[i]->iSync)
                         .arg(doc.BODY[i]->SubNode ? doc.BODY[i]->SubNode->sText : QString());
        return lines;
    });
    SetLoadParts(qsizetype(1) << 19, 0);
    EXPECT_EQ(plain.size(), 400);
    EXPECT_EQ(plain, vector);
}
