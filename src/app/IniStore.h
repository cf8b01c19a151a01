// An INI file held wholly in memory: the settings store, also used for the colouring file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/Settings.h"
#include "document/TextFile.h"

// Sections and keys are found without regard to case. The file is decoded by its byte-order mark
// (code page 949 without one) and written back in the encoding it was read in, with CR LF line
// ends. Comment and blank lines are kept in place. Not thread-safe: GUI thread only.
class TIniStore {
public:
    TIniStore() = default;
    // Reads the file when it exists; a missing file gives an empty store (in code page 949).
    // Raises EFileError when an existing file cannot be read.
    explicit TIniStore(const QString& fileName);

    const QString& FileName() const { return fFileName; }
    void SetFileName(const QString& fileName) { fFileName = fileName; }
    // How the file is written; taken from the file when it was read. Format.Lossless is false when the
    // file held bytes its encoding could not read: then it is only written after a change.
    TTextFormat Format;
    // A value was written, deleted or added since the file was read (or last written).
    bool Changed() const { return fChanged; }

    void LoadFromText(const QString& text);
    QString ToText() const;  // the whole file, lines ending in CR LF

    QStringList Sections() const;  // in file order
    QStringList Keys(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal or "$" + hexadecimal; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer other than 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);  // 0 or 1
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Through the settings table: the row's section, key and default. In a file not read cleanly, writing
    // the value the row reads already is no change.
    QString Read(const TSetting& s) const;
    int ReadInteger(const TSetting& s) const;
    bool ReadBool(const TSetting& s) const;
    void Write(const TSetting& s, const QString& value);
    void WriteInteger(const TSetting& s, int value);
    void WriteBool(const TSetting& s, bool value);

    // Writes the file atomically (temporary file in the same folder, then rename) when something changed;
    // otherwise the file on disk, whatever its form, is left alone. When a value cannot be written in code
    // page 949 the file is written in UTF-8 with its mark instead, so no character is lost. A file that was
    // not read cleanly (Format.Lossless false) loses its unreadable bytes here: the caller says so first.
    // Raises EFileError.
    void UpdateFile();

private:
    struct TLine {
        QString Key;    // empty for a comment or blank line
        QString Value;  // for a comment or blank line: the line as it stands
    };
    struct TSection {
        QString Name;  // empty for the lines before the first section
        QList<TLine> Lines;
    };
    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    TSection& AddSection(const QString& name, bool separate);

    QString fFileName;
    QList<TSection> fSections;
    bool fChanged = false;
};
