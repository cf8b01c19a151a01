// TStrList: the ordered string list of the document core (header and tail lines, CSS value lists).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Ordered strings with the classic string-list behaviour: Text joins with CR LF after each line and
// splits at CR LF, CR or LF; name/value access splits at NameValueSeparator; a sorted list keeps order
// and finds by binary search. Index errors and changes that would break a sorted list raise EListError.
class TStrList {
public:
    TStrList() = default;
    explicit TStrList(const QStringList& lines);

    int Count() const { return static_cast<int>(fItems.size()); }
    bool IsEmpty() const { return fItems.isEmpty(); }
    const QString& operator[](int index) const;
    QString& operator[](int index);
    const QString& Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString& s);
    const QList<QString>& Items() const { return fItems; }
    QStringList ToStringList() const { return fItems; }

    int Add(const QString& s);
    void Append(const QString& s) { Add(s); }
    void AddStrings(const TStrList& other);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    int IndexOf(const QString& s) const;            // -1 when absent; compares as CaseSensitive says
    bool Find(const QString& s, int& index) const;  // sorted lists: binary search, index = insertion point
    void Sort();

    int Capacity() const { return fCapacity; }
    void SetCapacity(int capacity);
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool on);
    bool Sorted() const { return fSorted; }
    void SetSorted(bool on);

    // Lines joined with CR LF after each one; setting splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(const QString& text);
    // Delimiter-separated items, quoted with QuoteChar where needed.
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    // The list as a CSS value list (font families): "Arial,sans-serif", "\"Times New Roman\"".
    QString CssValueText() const;
    void SetCssValueText(const QString& text);

    // Name/value lines "name=value" (separator NameValueSeparator).
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString& name) const;
    void SetValue(const QString& name, const QString& value);  // an empty value removes the line
    int IndexOfName(const QString& name) const;

    QChar NameValueSeparator = QLatin1Char('=');
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    bool StrictDelimiter = false;

    bool operator==(const TStrList& o) const { return fItems == o.fItems; }

private:
    int Compare(const QString& a, const QString& b) const;
    void Grow();
    void CheckIndex(int index) const;
    void CheckNotSorted() const;

    QList<QString> fItems;
    int fCapacity = 0;
    bool fSorted = false;
    bool fCaseSensitive = false;
};
