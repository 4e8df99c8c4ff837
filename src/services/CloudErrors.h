#pragma once

#include "support/Errors.h"

// A refusal of the Microsoft account token service: its description and its "error" ("invalid_grant":
// the authorisation is lost).
class EOneDriveAuthException : public EError {
public:
    EOneDriveAuthException(QString message, QString error) : EError(std::move(message)), FError(std::move(error)) {}
    const QString &Error() const { return FError; }

private:
    QString FError;
};

// An error of the OneDrive API: its message and code ("unauthenticated", "itemNotFound", ...).
class EOneDriveException : public EError {
public:
    EOneDriveException(QString message, QString code) : EError(std::move(message)), FCode(std::move(code)) {}
    const QString &Code() const { return FCode; }

private:
    QString FCode;
};

// A refusal of Google's token service ("invalid_grant": the token has been revoked).
class EGoogleAuthException : public EError {
public:
    EGoogleAuthException(QString message, QString error) : EError(std::move(message)), FError(std::move(error)) {}
    const QString &Error() const { return FError; }

private:
    QString FError;
};

// An error of the Google Drive API: its message and numeric code (401: the token is not valid).
class EGoogleDriveException : public EError {
public:
    EGoogleDriveException(QString message, int code) : EError(std::move(message)), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// A DropBox failure with its HTTP status (401: the token is no longer valid).
class EDropBoxAuthException : public EError {
public:
    EDropBoxAuthException(QString message, QString error, int errorCode)
        : EError(std::move(message)), FError(std::move(error)), FErrorCode(errorCode) {}
    const QString &Error() const { return FError; }
    int ErrorCode() const { return FErrorCode; }

private:
    QString FError;
    int FErrorCode;
};
