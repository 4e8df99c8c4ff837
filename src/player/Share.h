#pragma once

#include "player/Sources.h"

#include <QString>

// Sharing the playing source: the texts, the link and the addresses of the share services. The
// Facebook and Twitter builders serve the remote control too.
struct TShareTexts {
    QString Message;
    QString Tweet;
    QString Subject;
};

// Texts for a track or, for a radio source, a station; the source's name stands in the texts.
TShareTexts ShareTexts(const TSourceItem &source);

// The link to share: the YouTube page, the SoundCloud page (asked of SoundCloud: may raise EError), the
// stream of a station, or the source's browse address.
QString ShareLink(const TSourceItem &source, const QString &soundCloudId = {});
// The SoundCloud track id of a stream: the stream itself, or the part of an API address between
// "/tracks/" and "/stream".
QString SoundCloudTrackId(const QString &stream);

QString FacebookShareUrl(const QString &link);
QString TwitterShareUrl(const QString &tweet, const QString &link);
// "mailto:?subject=<subject>&Body=<message> <link>", each part percent-encoded.
QString MailShareUrl(const QString &subject, const QString &message, const QString &link);
QString FacebookAppId();

// The share menu's items (tags as the menu numbers them) and what one asks for.
enum TShareAction : int {
    saFacebook = 1,
    saTwitter = 2,
    saCopy = 3,
    saOpen = 4,
    saMail = 5,
};

struct TShareMenuState {
    bool OpenEnabled = false;
    bool FacebookEnabled = false;
    QString OpenText; // "Открыть в браузере" or, for a file, "Открыть в файловом менеджере"
};
TShareMenuState ShareMenuState(const TSourceItem &source);

struct TShareRequest {
    enum TKind { None, OpenUrl, OpenFolder, Clipboard } Kind = None;
    QString Text; // the address, the folder or the clipboard text
};
// What a share item does for a source; the caller opens, copies or shows it. Raises EError when the
// link cannot be had.
TShareRequest ShareRequest(const TSourceItem &source, int action, const QString &soundCloudId = {});
