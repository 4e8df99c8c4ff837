#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program raises: a message text shown to the user or logged.
class EError : public std::exception {
public:
    explicit EError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};
