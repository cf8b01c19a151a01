// Fuzzes the style sheet parser and formatter and the CSS value lists.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "document/SAMIStyle.h"
#include "document/StrList.h"
#include "document/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = DecodeText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TSAMIStyle sheet;
    sheet.SetStyleFind(text);
    sheet.SetText(text);
    // Formatting always ends; a formatted sheet parses back to the same formatted text when every
    // selector and property survives a round trip (no braces or semicolons inside values).
    const QString formatted = sheet.Text();
    TSAMIStyle again;
    again.SetText(formatted);
    bool plain = true;
    for (int i = 0; i < sheet.Count(); ++i)
        for (int k = 0; k < sheet.Item(i)->Count(); ++k) {
            const QString p = sheet.Item(i)->Styles()[k];
            if (p.contains(QLatin1Char('}')) || p.contains(QLatin1Char('{')) || p.contains(QLatin1Char(';')))
                plain = false;
        }
    if (plain && again.Count() == sheet.Count() && again.Text() != formatted) __builtin_trap();
    if (sheet.Count() > 0) {
        sheet.SetValue(sheet.Selector(0), QStringLiteral("font-family"), text.left(20), 0);
        sheet.SetClass(QStringLiteral("P"), text.left(200));
        (void)sheet.Text();
    }
    TSAMIStyleItem item(text);
    (void)item.Text();
    TStrList list;
    list.SetCssValueText(text);
    const QString css = list.CssValueText();
    TStrList back;
    back.SetCssValueText(css);
    // Items without control characters survive the CSS value text both ways.
    bool controls = false;
    for (const QString& s : list.Items())
        for (QChar c : s)
            if (c.unicode() < 0x20) controls = true;
    if (!controls && back.ToStringList() != list.ToStringList()) __builtin_trap();
    list.SetCommaText(text);
    (void)list.CommaText();
    list.SetText(text);
    return 0;
}
