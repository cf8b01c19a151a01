// Colouring descriptions: what the settings file "style.ini" says and the text editor applies.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// Platform colour 0x00BBGGRR; this value means "not set, leave the colour as it is".
constexpr int32_t clNotSet = 0x20000000;
// Hangul character set.
constexpr int32_t HANGEUL_CHARSET = 129;

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TSciStyleItem {
    int32_t Number = 0;
    QString FontName;        // empty leaves the face as it is
    int32_t FontSize = 0;    // points; 0 or less leaves the size as it is
    uint8_t FontStyles = 0;  // TFontStyle bits
    int32_t ForeColor = clNotSet;
    int32_t BackColor = clNotSet;
    int32_t CharCase = 0;
    bool Visible = true;
    bool Changeable = true;
    bool Hotspot = false;
    bool EOLFilled = false;
    int32_t CharSet = HANGEUL_CHARSET;  // -1 leaves it as it is
};

struct TSciKeywordsItem {
    int32_t Number = 0;
    QString Keywords;  // separated by spaces
};

class TSciLexerStyle {
public:
    QString Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    int32_t Lexer() const { return FLexer; }
    void SetLexer(int32_t lexer) { FLexer = lexer; }
    int32_t StyleBits() const { return FStyleBits; }
    void SetStyleBits(int32_t bits) { FStyleBits = bits; }

    int StylesCount() const { return static_cast<int>(FStyles.size()); }
    int KeywordsCount() const { return static_cast<int>(FKeywords.size()); }
    void AddStyle(const TSciStyleItem& style) { FStyles.append(style); }
    void AddKeywords(int32_t number, const QString& keywords) { FKeywords.append({number, keywords}); }
    // nullptr when Index lies outside the list.
    const TSciStyleItem* Style(int index) const {
        return index >= 0 && index < FStyles.size() ? &FStyles[index] : nullptr;
    }
    const TSciKeywordsItem* Keywords(int index) const {
        return index >= 0 && index < FKeywords.size() ? &FKeywords[index] : nullptr;
    }
    void Clear() {
        FName.clear();
        FLexer = 1;
        FStyleBits = 5;
        FStyles.clear();
        FKeywords.clear();
    }

private:
    QString FName;
    int32_t FLexer = 1;
    int32_t FStyleBits = 5;
    QList<TSciStyleItem> FStyles;  // value semantics: assignment is a deep copy
    QList<TSciKeywordsItem> FKeywords;
};
