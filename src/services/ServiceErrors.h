#pragma once

#include "support/Errors.h"

// A client whose build carries no key for its service. Raised at once, before any request; callers
// treat it as "no result", not as a failed job.
class ENotConfigured : public EError {
public:
    explicit ENotConfigured(const QString &service) : EError(service + QStringLiteral(" is not configured")) {}
};

// The service answered with a status that is not a success.
class EHttpStatusError : public EError {
public:
    EHttpStatusError(int status, QString message) : EError(std::move(message)), FStatus(status) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};

// A reply field that should hold a number and does not.
class EConvertError : public EError {
public:
    using EError::EError;
};
