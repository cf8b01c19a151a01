// Drawing the caption markup: colour texts, cutting lines by their measured width, outlined runs with style tags.
#include <QPainter>
#include <QRegularExpression>

#include "media/CaptionText.h"

#include "document/ColorTable.h"
#include "document/uTimeCode.h"

namespace {

QColor FromBgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Style of the canvas while a line is measured or drawn.
struct TRunState {
    QFont Font;
    QColor Color;
    QColor Saved;  // the one colour remembered by a colour tag
};

// Applies the tag at text[pos] (which is "<") when it is one the markup knows. Returns its length, or 0
// when it is not a handled tag (it is then drawn as text).
int ApplyTag(const QString& text, int pos, TRunState& st, const std::function<void(const QString&)>& badColor) {
    const int end = text.indexOf(u'>', pos);
    if (end < 0) return 0;
    const QString tag = text.mid(pos, end - pos + 1);
    const QString up = tag.toUpper();
    auto style = [&](void (QFont::*set)(bool), bool on) {
        (st.Font.*set)(on);
        return int(tag.size());
    };
    if (up == u"<B>") return style(&QFont::setBold, true);
    if (up == u"</B>") return style(&QFont::setBold, false);
    if (up == u"<I>") return style(&QFont::setItalic, true);
    if (up == u"</I>") return style(&QFont::setItalic, false);
    if (up == u"<U>") return style(&QFont::setUnderline, true);
    if (up == u"</U>") return style(&QFont::setUnderline, false);
    if (up == u"<S>") return style(&QFont::setStrikeOut, true);
    if (up == u"</S>") return style(&QFont::setStrikeOut, false);
    if (up == u"</C>") {
        st.Color = st.Saved;
        return int(tag.size());
    }
    if (up.startsWith(u"<C:") && tag.size() >= 5) {
        const QString colorText = up.mid(3, up.size() - 4);
        QColor c;
        st.Saved = st.Color;
        if (CaptionColorFromText(colorText, c))
            st.Color = c;
        else if (badColor)
            badColor(colorText);
        return int(tag.size());
    }
    return 0;
}

// The next run: text from pos up to the next "<" after pos (a "<" at pos itself is part of the run).
int RunEnd(const QString& text, int pos) {
    const int next = text.indexOf(u'<', pos + 1);
    return next < 0 ? int(text.size()) : next;
}

}  // namespace

bool CaptionColorFromText(const QString& text, QColor& color) {
    // The document core's colour identifiers and integer texts, so the overlay reads colours as the document does.
    const QString t = text.trimmed();
    int32_t value = 0;
    if (!IdentToColor(t, value) && !TryStrToInt(t, value)) return false;
    color = FromBgr(quint32(ColorToRGB(value)));
    return true;
}

QStringList TCaptionText::SplitDisplayLines(const QString& line, const std::function<int(const QString&)>& width,
                                            int areaWidth) {
    if (width(line) <= areaWidth) return {line};
    // Which characters sit inside a tag: no cut there, and blanks there are no cut points.
    QVector<bool> inTag(line.size(), false);
    for (int i = 0, open = -1; i < line.size(); ++i) {
        if (line[i] == u'<') open = i;
        if (open >= 0) inTag[i] = true;
        if (line[i] == u'>') open = -1;
    }
    // A cut before position i keeps a character whole: never inside a tag or between the halves of a pair.
    auto cuttable = [&](int i) { return !inTag[i] && !line[i].isLowSurrogate(); };
    QStringList out;
    int start = 0;
    while (start < line.size()) {
        const QString rest = line.mid(start);
        if (width(rest) <= areaWidth) {
            out << rest;
            break;
        }
        // The longest head that fits, cut at a blank (dropped) or after a tag; failing both, between
        // characters, which is how lines without blanks wrap. Widths grow with the head, so the first head that
        // does not fit ends the search.
        int blankCut = -1, charCut = -1;
        bool visible = !inTag[start];  // a head of tags alone would draw an empty line
        for (int i = start + 1; i < line.size(); ++i) {
            if (cuttable(i) && visible) {
                if (width(line.mid(start, i - start)) > areaWidth) break;
                charCut = i;
                if (IsBlank(line[i]) || line[i - 1] == u'>') blankCut = i;
            }
            visible = visible || !inTag[i];
        }
        int cut, next;
        if (blankCut > start) {
            cut = blankCut;
            next = IsBlank(line[blankCut]) ? blankCut + 1 : blankCut;
        } else if (charCut > start) {
            cut = next = charCut;
        } else {
            // Not even one character fits: it goes on a line of its own rather than nowhere.
            int i = start;
            while (i < line.size() && inTag[i]) ++i;
            ++i;
            while (i < line.size() && !cuttable(i)) ++i;
            cut = next = i;
        }
        out << line.mid(start, cut - start);
        start = next;
        while (start < line.size() && IsBlank(line[start]) && !inTag[start]) ++start;
    }
    return out;
}

void TCaptionText::DrawCaptionText(QPainter& canvas, QRect& area, const QString& text, const QFont& baseFont) {
    // Sizes are points of a 96-dpi screen, whatever the painting device says.
    QFont font = baseFont;
    font.setPixelSize(qMax(1, int(qRound(baseFont.pointSizeF() * 96.0 / 72.0))));
    canvas.save();
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    canvas.setBackgroundMode(Qt::TransparentMode);
    TRunState st{font, FFontColor, FFontColor};
    const QFontMetrics baseMetrics(font);
    const int w = area.width();
    const int lh = baseMetrics.boundingRect(QStringLiteral("ÅÉgjpqy|한글")).height() + 2;
    auto badColor = [this](const QString& c) {
        DebugMsg(QStringLiteral("Caption colour not understood: %1").arg(c), 1);
    };

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList sourceLines = text.split(lineBreak);
    int y = area.top();
    for (int s = 0; s < sourceLines.size(); ++s) {
        // Width in pixels of a piece of this source line with the styles its tags set, starting from the state
        // at the line's start (a cut never falls inside a tag, so each piece's tags are whole). The outline
        // reaches two pixels beyond the ink on each side.
        const TRunState lineStart = st;
        auto measure = [&lineStart](const QString& piece) {
            TRunState m = lineStart;
            int measured = 4;
            for (int pos = 0; pos < piece.size();) {
                if (piece[pos] == u'<') {
                    const int len = ApplyTag(piece, pos, m, nullptr);
                    if (len > 0) {
                        pos += len;
                        continue;
                    }
                }
                const int end = RunEnd(piece, pos);
                measured += QFontMetrics(m.Font).horizontalAdvance(piece.mid(pos, end - pos));
                pos = end;
            }
            return measured;
        };
        const QStringList display = SplitDisplayLines(sourceLines[s], measure, w);
        for (int d = 0; d < display.size(); ++d) {
            const QString& line = display[d];
            int measured = 0;
            {
                // The line's own width, from the state its earlier pieces left.
                TRunState m = st;
                measured = 4;
                for (int pos = 0; pos < line.size();) {
                    if (line[pos] == u'<') {
                        const int len = ApplyTag(line, pos, m, nullptr);
                        if (len > 0) {
                            pos += len;
                            continue;
                        }
                    }
                    const int end = RunEnd(line, pos);
                    measured += QFontMetrics(m.Font).horizontalAdvance(line.mid(pos, end - pos));
                    pos = end;
                }
            }
            int x = 0;
            if (Alignment == TCaptionAlignment::taRightJustify)
                x = w - measured;
            else if (Alignment == TCaptionAlignment::taCenter)
                x = (w - measured) / 2;
            x = qMax(0, x) + area.left();
            // Draw run by run: the outline ring first, then the text in the current colour.
            static constexpr int kRing[12][2] = {{1, 2},  {0, 2},  {-1, 2},  {2, 1},  {-2, 1}, {2, 0},
                                                 {-2, 0}, {2, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}};
            for (int pos = 0; pos < line.size();) {
                if (line[pos] == u'<') {
                    const int len = ApplyTag(line, pos, st, badColor);
                    if (len > 0) {
                        pos += len;
                        continue;
                    }
                }
                const int end = RunEnd(line, pos);
                const QString run = line.mid(pos, end - pos);
                canvas.setFont(st.Font);
                const QFontMetrics fm(st.Font);
                const int baseline = y + fm.ascent();
                canvas.setPen(OutLineColor);
                for (const auto& o : kRing) canvas.drawText(x + o[0], baseline + o[1], run);
                canvas.setPen(st.Color);
                canvas.drawText(x, baseline, run);
                x += fm.horizontalAdvance(run);
                pos = end;
            }
            const bool lastOfAll = s == sourceLines.size() - 1 && d == display.size() - 1;
            if (!lastOfAll) y += lh;
        }
    }
    y += lh;
    area.setTop(y);
    canvas.restore();
}
