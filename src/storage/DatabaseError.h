#pragma once

#include "support/Errors.h"

// A failure reported by SQLite. The message is SQLite's own text; the code is its extended result code.
class EDatabaseError : public EError {
public:
    EDatabaseError(QString message, int code) : EError(std::move(message)), FCode(code) {}
    int Code() const noexcept { return FCode; }
    // The database (or a table) is held by another connection: worth waiting for, not a real fault.
    bool IsLocked() const noexcept;

private:
    int FCode;
};
