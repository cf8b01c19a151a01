// Exception classes raised by the headless core; the command that started the work reports them.
#pragma once

#include <QString>
#include <exception>

// Base of every error the core raises on purpose; Message is shown to the user as it stands.
class ECalvettaError : public std::exception {
public:
    explicit ECalvettaError(QString message) : Message(std::move(message)), fUtf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return fUtf8.constData(); }
    QString Message;

private:
    QByteArray fUtf8;
};

// A file could not be opened, read or written.
class EFileError : public ECalvettaError {
public:
    using ECalvettaError::ECalvettaError;
};

// A text could not be turned into a number (CSS lengths, sync values out of range...).
class EConvertError : public ECalvettaError {
public:
    using ECalvettaError::ECalvettaError;
};

// A text cannot be written in the chosen encoding without losing characters.
class EEncodingError : public ECalvettaError {
public:
    EEncodingError(QString message, int index) : ECalvettaError(std::move(message)), CharIndex(index) {}
    int CharIndex;  // 0-based index in the text of the first character that cannot be written
};

// A string list was indexed outside its items, or changed in a way its sorting forbids.
class EListError : public ECalvettaError {
public:
    using ECalvettaError::ECalvettaError;
};

// A pattern ran into the matcher's step or memory limit: the search has no answer, neither a match nor
// a non-match, so it must not be taken for either. Message names the pattern.
class ERegExprLimit : public ECalvettaError {
public:
    ERegExprLimit(QString message, QString pattern) : ECalvettaError(std::move(message)), Pattern(std::move(pattern)) {}
    QString Pattern;
};
