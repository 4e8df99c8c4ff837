#pragma once

#include "services/LastFMBase.h"

// The desktop sign-in: a request token, the page where the user grants it, and the session.
class TLastFMAuth : public TCustomLastFM {
public:
    using TCustomLastFM::TCustomLastFM;

    // Raises ELastFMException when the service refuses.
    QString GetToken();
    // The sign-in page address for the token; opened in the user's browser when asked.
    QString RequestAuthorizationFromUser(const QString &token, bool openWebBrowser);
    // Signed; the reply (session name and key) is kept in Session. Returns the service's error number.
    int GetSession(const QString &token);

    TJsonObject Session;
};
