#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// An error the user must see. Raised with the exact text the user reads; the
// one default error handler (ui/ErrorHandler.h) reports it at the edge of each
// handler. Nothing else catches it.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
