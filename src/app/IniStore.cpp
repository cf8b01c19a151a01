// In-memory INI file: parsing, lookups and the atomic write-back.
#include "app/IniStore.h"

#include <QFile>

#include "document/Errors.h"
#include "document/uTimeCode.h"

TIniStore::TIniStore(const QString& fileName) : fFileName(fileName) {
    // A missing file gives an empty store; otherwise ReadTextFile also fills Format with the
    // file's encoding and whether every byte could be read (Lossless).
    if (FileExists(fileName)) LoadFromText(ReadTextFile(fileName, &Format));
}

// Splits lines the same way SplitLines does, and keeps every line, so that ToText gives back
// comments, blank lines and lines it could not parse.
void TIniStore::LoadFromText(const QString& text) {
    fSections.clear();
    fChanged = false;
    TSection* current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString line = text.mid(pos, end - pos);
        pos = end;
        if (pos < n && text[pos] == u'\r') ++pos;
        if (pos < n && text[pos] == u'\n') ++pos;

        const QString trimmed = line.trimmed();
        // "[ HOTKEY ]" names the section "HOTKEY"; the brackets are tested after the whole line is
        // trimmed.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A section that appears twice is one section, as readers of such files expect.
            current = FindSection(name);
            // Reading passes separate as false, so loading never adds blank lines.
            if (!current) current = &AddSection(name, false);
            continue;
        }
        // Lines before the first header go to one section with an empty name; ToText writes no
        // header for it and FindSection never returns it, so its keys are kept but cannot be read.
        if (!current) current = &AddSection(QString(), false);
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // A key needs at least one character before the first "=", so "=x" stays a raw line. The
        // key is trimmed, but the value keeps the spaces after "=": " a = b " gives key "a" and
        // value " b", written back as "a= b".
        if (eq > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#')))
            current->Lines.append({trimmed.left(eq).trimmed(), trimmed.mid(eq + 1)});
        else
            current->Lines.append({QString(), line});
    }
}

// Every line ends in CRLF, the last one included, and sections merged while reading are written
// once.
QString TIniStore::ToText() const {
    QString out;
    for (const TSection& s : fSections) {
        if (!s.Name.isEmpty()) out += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
        for (const TLine& l : s.Lines) {
            if (l.Key.isEmpty())
                out += l.Value;
            else
                out += l.Key + QLatin1Char('=') + l.Value;
            out += QLatin1String("\r\n");
        }
    }
    return out;
}

// Only named sections match, ignoring case. The shown callers that add a named section look it up
// here first, so names stay unique ignoring case.
const TIniStore::TSection* TIniStore::FindSection(const QString& name) const {
    for (const TSection& s : fSections)
        if (!s.Name.isEmpty() && s.Name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

TIniStore::TSection* TIniStore::FindSection(const QString& name) {
    return const_cast<TSection*>(static_cast<const TIniStore*>(this)->FindSection(name));
}

// Adding a section can move the list, so pointers from FindSection or AddSection hold only until
// the next section is added or erased.
TIniStore::TSection& TIniStore::AddSection(const QString& name, bool separate) {
    // Keep a blank line between the last section and a new one, as people write these files.
    if (separate && !fSections.isEmpty() && !name.isEmpty()) {
        QList<TLine>& last = fSections.last().Lines;
        // The last section gets one empty raw line unless it has no lines or already ends in a
        // blank one; an unnamed section is never separated.
        if (!last.isEmpty() && !(last.last().Key.isEmpty() && last.last().Value.trimmed().isEmpty()))
            last.append({QString(), QString()});
    }
    fSections.append({name, {}});
    return fSections.last();
}

QStringList TIniStore::Sections() const {
    QStringList names;
    for (const TSection& s : fSections)
        if (!s.Name.isEmpty()) names.append(s.Name);
    return names;
}

QStringList TIniStore::Keys(const QString& section) const {
    QStringList keys;
    if (const TSection* s = FindSection(section))
        for (const TLine& l : s->Lines)
            if (!l.Key.isEmpty()) keys.append(l.Key);
    return keys;
}

bool TIniStore::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TIniStore::ValueExists(const QString& section, const QString& key) const {
    return Keys(section).contains(key, Qt::CaseInsensitive);
}

// The first line whose key matches, ignoring case, wins; a repeated key's later values are never
// read, and WriteString also changes only that first line.
QString TIniStore::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    if (const TSection* s = FindSection(section))
        for (const TLine& l : s->Lines)
            if (!l.Key.isEmpty() && l.Key.compare(key, Qt::CaseInsensitive) == 0) return l.Value;
    return defaultValue;
}

int TIniStore::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int v = 0;
    // Gives defaultValue whenever TryStrToInt rejects the stored text, for example "yes".
    return TryStrToInt(ReadString(section, key, QString()), v) ? v : defaultValue;
}

bool TIniStore::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniStore::WriteString(const QString& section, const QString& key, const QString& value) {
    TSection* s = FindSection(section);
    if (!s) s = &AddSection(section, true);
    for (TLine& l : s->Lines)
        if (!l.Key.isEmpty() && l.Key.compare(key, Qt::CaseInsensitive) == 0) {
            // Writing a value that is already stored leaves fChanged alone, so UpdateFile keeps
            // the file as it is. The key keeps the spelling it has in the file.
            if (l.Value != value) {
                l.Value = value;
                fChanged = true;
            }
            return;
        }
    // New keys go after the last key, before trailing blank lines that separate sections.
    qsizetype at = s->Lines.size();
    while (at > 0 && s->Lines[at - 1].Key.isEmpty() && s->Lines[at - 1].Value.trimmed().isEmpty()) --at;
    s->Lines.insert(at, {key, value});
    fChanged = true;
}

void TIniStore::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniStore::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniStore::DeleteKey(const QString& section, const QString& key) {
    // Removes every line with that key, also repeats that ReadString never reaches.
    if (TSection* s = FindSection(section))
        if (s->Lines.removeIf(
                [&](const TLine& l) { return !l.Key.isEmpty() && l.Key.compare(key, Qt::CaseInsensitive) == 0; }) > 0)
            fChanged = true;
}

void TIniStore::EraseSection(const QString& section) {
    if (fSections.removeIf([&](const TSection& s) {
            return !s.Name.isEmpty() && s.Name.compare(section, Qt::CaseInsensitive) == 0;
        }) > 0)
        fChanged = true;
}

QString TIniStore::Read(const TSetting& s) const {
    return ReadString(QString::fromUtf8(s.Section), QString::fromUtf8(s.Key), QString::fromUtf8(s.Default));
}

int TIniStore::ReadInteger(const TSetting& s) const {
    // When Default is not a number, def stays 0.
    int def = 0;
    TryStrToInt(QString::fromUtf8(s.Default), def);
    return ReadInteger(QString::fromUtf8(s.Section), QString::fromUtf8(s.Key), def);
}

bool TIniStore::ReadBool(const TSetting& s) const { return ReadInteger(s) != 0; }

// A file not read cleanly may lack a key only because its line could not be read: storing what the
// row reads anyway (its default) would change the file without anybody changing a setting.
void TIniStore::Write(const TSetting& s, const QString& value) {
    if (!Format.Lossless && Read(s) == value) return;
    WriteString(QString::fromUtf8(s.Section), QString::fromUtf8(s.Key), value);
}

void TIniStore::WriteInteger(const TSetting& s, int value) {
    if (!Format.Lossless && ReadInteger(s) == value) return;
    WriteInteger(QString::fromUtf8(s.Section), QString::fromUtf8(s.Key), value);
}

void TIniStore::WriteBool(const TSetting& s, bool value) {
    // Example: Default "1" with the key missing from a file not read cleanly; WriteBool(true)
    // finds ReadBool already true and adds nothing.
    if (!Format.Lossless && ReadBool(s) == value) return;
    WriteBool(QString::fromUtf8(s.Section), QString::fromUtf8(s.Key), value);
}

void TIniStore::UpdateFile() {
    // Nothing changed: the file stays exactly as it is, also when it was not read cleanly or is not
    // in the form this store writes (no mark, LF line ends).
    if (!fChanged) return;
    const QString text = ToText();
    QByteArray bytes;
    try {
        // EncodeText raises EEncodingError when the text cannot be encoded in the file's encoding;
        // the store then switches to a UTF-8 format and keeps it from then on.
        bytes = EncodeText(text, Format);
    } catch (const EEncodingError&) {
        Format = TTextFormat{TTextEncoding::encUtf8, false};
        bytes = EncodeText(text, Format);
    }
    // When this write throws, the next two lines do not run, so fChanged stays set and a later
    // call writes again.
    WriteFileAtomic(fFileName, bytes);
    fChanged = false;
    // The file now holds exactly what ToText gave, so it counts as read cleanly and Write's skip
    // rule stops applying.
    Format.Lossless = true;
}
