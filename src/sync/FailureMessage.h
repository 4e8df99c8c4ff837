#pragma once

#include "support/Errors.h"

#include <QString>
#include <exception>

// The text of a failure as the log lines of the synchronisation give it: an EError's own message, else
// what the exception says.
inline QString FailureMessage(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const EError *>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}
