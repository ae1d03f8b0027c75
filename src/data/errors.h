#pragma once

#include <QString>
#include <QtGlobal>
#include <stdexcept>
#include <utility>

// An error whose own text reaches the user through the general error display.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A failure reported by the database; carries the server's text.
class DbError : public AppError {
public:
    using AppError::AppError;
};

// The database file named at attach does not exist.
class DatabaseMissing : public DbError {
public:
    using DbError::DbError;
};

// The server refused the login (unknown user or wrong password); carries the server's text.
class LoginRefused : public DbError {
public:
    using DbError::DbError;
};

// The user chose "Kilépés" at the server login: the program ends without a further message.
class LoginCancelled : public AppError {
public:
    LoginCancelled() : AppError(QStringLiteral("A bejelentkezés megszakítva.")) {}
};

// A text that does not convert to the number or date a step needs.
class ConversionError : public AppError {
public:
    using AppError::AppError;
};

// A text the program does not store (a control character, a character Windows-1250 cannot
// hold) read from a file: an import names the row and the character.
class UnstorableText : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// A write the program refuses for a reason the user can act on (a document number another buyer
// issued meanwhile): runWrite shows this text instead of its numbered failure message.
class WriteRefused : public AppError {
public:
    using AppError::AppError;
};

// The text of any exception, for the general error display.
QString errorText(const std::exception& e);

// Runs a step whose failure the caller reports itself; false when it threw. For tests of a
// value (does this text convert?), where the failure is the answer.
template <class Fn>
bool guardQuietly(Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The same for a step whose failure the user sees only as a numbered message: the error's own
// text (the server's, say) goes to the log under that message's tag.
template <class Fn>
bool guardQuietly(const QString& tag, Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
        return true;
    } catch (const std::exception& e) {
        qWarning("%s: %s", qUtf8Printable(tag), qUtf8Printable(errorText(e)));
        return false;
    }
}
