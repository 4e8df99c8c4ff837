/*
 * Builds what the share menu needs for a source: the texts, the link to share and the address,
 * folder or clipboard text each menu item produces. ShareRequest picks by action, taking texts
 * from ShareTexts and the link from ShareLink, then wraps the link in a service address. ShareLink
 * asks SoundCloud over the network for SoundCloud sources, so any item that uses the link can
 * block or raise.
 */
#include "player/Share.h"

#include "player/SoundCloud.h"
#include "support/Endpoints.h"
#include "support/UrlUtils.h"

#include <QFileInfo>

#ifndef TUNELARK_FACEBOOK_APP_ID
// Without a build-time Facebook app id the id is empty.
#define TUNELARK_FACEBOOK_APP_ID ""
#endif

QString FacebookAppId()
{
    return QStringLiteral(TUNELARK_FACEBOOK_APP_ID);
}

TShareTexts ShareTexts(const TSourceItem &source)
{
    const bool radio = source.SourceType == stRadioStream;
    const QString what = radio ? QStringLiteral("Нашел клевое онлайн-радио") : QStringLiteral("Нашел клевый трек");
    // Message names the app and Tweet its handle; Subject is the opening phrase alone.
    return TShareTexts{what + u' ' + source.SourceName + QStringLiteral(". Слушай бесплатно в приложении Tunelark!"),
                       what + u' ' + source.SourceName + QStringLiteral(". Слушай бесплатно в приложении @tunelark"), what};
}

QString SoundCloudTrackId(const QString &stream)
{
    const qsizetype tracks = stream.indexOf(QLatin1String("/tracks/"));
    if (tracks < 0)
        return stream;
    // Skips the 8 characters of "/tracks/": ".../tracks/123/stream" gives "123", and
    // ".../tracks/123" gives "123" too.
    const qsizetype begin = tracks + 8;
    const qsizetype end = stream.indexOf(QLatin1String("/stream"), begin);
    return stream.mid(begin, end < 0 ? -1 : end - begin);
}

QString ShareLink(const TSourceItem &source, const QString &soundCloudId)
{
    switch (source.SourceType) {
    case stYouTube:
        return YouTubePageUrl(source.Stream);
    case stSoundCloud: {
        const TSoundCloudReply reply = TSoundCloud(soundCloudId).Tracks(SoundCloudTrackId(source.Stream));
        return reply.Object.Str(QStringLiteral("permalink_url"));
    }
    case stRadioStream:
        return source.Stream;
    default:
        return source.BrowseUrl;
    }
}

QString FacebookShareUrl(const QString &link)
{
    // The link and the redirect address are each percent-encoded so their own query parts stay
    // inside them.
    return Endpoint(QStringLiteral("facebook")) + QStringLiteral("/dialog/share?app_id=") + FacebookAppId()
           + QStringLiteral("&display=page&href=") + UrlEncode(link) + QStringLiteral("&redirect_uri=")
           + UrlEncode(Endpoint(QStringLiteral("backend")) + QStringLiteral("/share/"));
}

QString TwitterShareUrl(const QString &tweet, const QString &link)
{
    return Endpoint(QStringLiteral("twitter")) + QStringLiteral("/intent/tweet?hashtags=&original_referer=&text=")
           + UrlEncode(tweet) + QStringLiteral("&url=") + UrlEncode(link);
}

QString MailShareUrl(const QString &subject, const QString &message, const QString &link)
{
    // Each part encoded: a link's "&" or "#" would otherwise end the body, and a subject's the subject.
    return QStringLiteral("mailto:?subject=") + UrlEncode(subject) + QStringLiteral("&Body=") + UrlEncode(message + u' ' + link);
}

TShareMenuState ShareMenuState(const TSourceItem &source)
{
    TShareMenuState state;
    // Facebook is offered only for YouTube and SoundCloud; Open also for files.
    const bool web = source.SourceType == stYouTube || source.SourceType == stSoundCloud;
    state.OpenEnabled = web || source.SourceType == stFile;
    state.FacebookEnabled = web;
    state.OpenText = source.SourceType == stFile ? QStringLiteral("Открыть в файловом менеджере") : QStringLiteral("Открыть в браузере");
    return state;
}

TShareRequest ShareRequest(const TSourceItem &source, int action, const QString &soundCloudId)
{
    const TShareTexts texts = ShareTexts(source);
    switch (action) {
    case saFacebook:
        return {TShareRequest::OpenUrl, FacebookShareUrl(ShareLink(source, soundCloudId))};
    case saTwitter:
        return {TShareRequest::OpenUrl, TwitterShareUrl(texts.Tweet, ShareLink(source, soundCloudId))};
    case saCopy:
        // Message and link on two lines, with a Windows line ending.
        return {TShareRequest::Clipboard, texts.Message + QStringLiteral("\r\n") + ShareLink(source, soundCloudId)};
    case saOpen:
        // A file opens its containing folder rather than a link.
        if (source.SourceType == stFile)
            return {TShareRequest::OpenFolder, QFileInfo(source.Stream).absolutePath()};
        return {TShareRequest::OpenUrl, ShareLink(source, soundCloudId)};
    case saMail:
        return {TShareRequest::OpenUrl, MailShareUrl(texts.Subject, texts.Message, ShareLink(source, soundCloudId))};
    // Any other action yields a request of kind None with empty text.
    default:
        return {};
    }
}
