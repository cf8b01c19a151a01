// TSAMIStyleItem and TSAMIStyle: the CSS style sheet of a SAMI header as ordered rules of properties.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "document/StrList.h"

// The properties of one rule, in order, as "name:value" lines; names are compared without regard to case.
class TSAMIStyleItem {
public:
    TSAMIStyleItem();
    TSAMIStyleItem(const QString& aName, const QString& aValue);
    explicit TSAMIStyleItem(const QString& aText);

    int Count() const { return fStyles.Count(); }
    QString Name(int index) const { return fStyles.Names(index); }
    QString Value(int index) const { return fStyles.ValueFromIndex(index); }
    const TStrList& Styles() const { return fStyles; }

    // Declarations "name:value;name:value"; reading formats them on one line.
    QString Text() const;
    void SetText(const QString& aText);
    // One line of properties from Index on, about LineWidth characters; advances Index. Always takes at
    // least one property so that a caller looping until all are written ends.
    QString GetLine(int& index, int lineWidth) const;

    bool Exists(const QString& aName) const;
    QString Get(const QString& aName) const;
    bool Get(const QString& aName, QString& aValue) const;
    int GetValues(const QString& aName, TStrList& values) const;  // the value as a CSS value list

    void Put(const QString& aName, const QString& aValue);
    // Replaces item aIndex of a value list of two or more items (appends when out of range); else Put whole.
    void Put(const QString& aName, const QString& aValue, int aIndex);
    void Put(const QString& aAttr);  // one declaration "name:value"
    // The declaration between 0-based positions startA (inclusive) and endA (exclusive) of S.
    void Put(const QString& s, qsizetype startA, qsizetype endA);
    void Clear() { fStyles.Clear(); }

private:
    int IndexOfName(const QString& aName) const;
    TStrList fStyles;
};

// The rules of a style sheet in order, each a selector (".KRCC", "P", "#Source") with its properties.
// Selectors are compared without regard to case; lookups find the first of duplicates.
class TSAMIStyle {
public:
    int Count() const { return static_cast<int>(fStyle.size()); }
    void Clear() { fStyle.clear(); }
    bool Exists(const QString& aClass) const { return IndexOf(aClass) >= 0; }
    int IndexOf(const QString& aClass) const;
    QString Selector(int index) const { return fStyle.at(index).first; }
    TSAMIStyleItem* Item(int index) const { return fStyle.at(index).second.get(); }
    TSAMIStyleItem* Find(const QString& aClass) const;

    QString GetValue(const QString& aClass, const QString& aAttrNm) const;
    void SetValue(const QString& aClass, const QString& aAttrNm, const QString& aValue);
    void SetValue(const QString& aClass, const QString& aAttrNm, const QString& aValue, int aIndex);
    void SetClass(const QString& aClass, const QString& aAttrs);
    int Add(const QString& aClass, std::unique_ptr<TSAMIStyleItem> item);

    // The formatted sheet (lines joined with CR LF); setting parses a style sheet text.
    QString Text() const;
    void SetText(const QString& text);
    // Finds the <Style> block of a whole header text and parses it; clears the sheet when there is none.
    void SetStyleFind(const QString& s);

private:
    void Parse(const QString& text, qsizetype begin, qsizetype end);
    TSAMIStyleItem* Ensure(const QString& aClass);

    std::vector<std::pair<QString, std::unique_ptr<TSAMIStyleItem>>> fStyle;
};
