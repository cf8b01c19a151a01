// Colour names: CSS colour names and #RRGGBB texts to platform colours ($00BBGGRR) and back.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Platform colour values: 0x00BBGGRR for plain colours, 0xFF0000nn for system colour nn.
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clSystemColor = static_cast<int32_t>(0xFF000000);
constexpr int32_t clNone = 0x1FFFFFFF;
constexpr int32_t clDefault = 0x20000000;

// Platform colour identifiers ("clWhite", "clBtnFace"...), compared without regard to case.
bool ColorToIdent(int32_t color, QString& ident);
bool IdentToColor(const QString& ident, int32_t& color);
// "clWhite" for a colour with an identifier, else "$00BBGGRR" (eight upper-case digits).
QString ColorToString(int32_t color);
// An identifier, a decimal integer or "$" + hexadecimal digits. Raises EConvertError otherwise.
int32_t StringToColor(const QString& text);
// The plain 0x00BBGGRR value; system colours become their current value.
int32_t ColorToRGB(int32_t color);
// Installs what gives the current value (0x00BBGGRR) of system colour index nn; the GUI sets one
// from its palette. Without one, or where it answers -1, a fixed classic scheme is used.
void SetSystemColorResolver(std::function<int32_t(int index)> resolver);

// The process-wide colour-name table (owned by the environment).
class TColorTable {
public:
    TColorTable();

    // "$00BBGGRR" for a colour name, "#RRGGBB" or "RRGGBB"; the default colour for anything else.
    QString Lookup(const QString& htmlCode) const;
    // The colour value 0x00BBGGRR of Lookup; the default colour when its digits are not hexadecimal.
    int32_t ToColor(const QString& htmlCode) const;
    // The six digits BBGGRR of Lookup (custom colour lists of colour dialogs).
    QString ToPascal(const QString& htmlCode) const;
    // A colour name ("White") or "#RRGGBB" that ToColor reads back to the same colour, else "#rrggbb".
    QString ToHtml(int32_t color) const;
    void SetDefaultColor(int32_t color);

    // The names in table order (137 of them).
    const QStringList& Names() const { return fNames; }

private:
    QStringList fNames;
    QHash<QString, QString> fTable;  // lower-case name -> "$00BBGGRR"
    QString fDefaultColor = QStringLiteral("$00000000");
};

// The process-wide table: the one the environment set, else a built-in one (tests, tools).
const TColorTable& ProcessColorTable();
// Called by the environment with the table it owns; nullptr when it frees it.
void SetProcessColorTable(const TColorTable* table);
