/*
 * Checks a stream address by asking the ffinfo tool for its metadata and turning the ICY tags into
 * a TStreamInfo; a stream without "icy-name" is refused. It also turns a TuneIn page address into
 * a stream address by running youtube-dl with --get-url. Both run their tool synchronously under
 * the header's time limits, and each failure raises an EError carrying the text to show.
 */
#include "radio/StreamProbe.h"

#include "playback/ConsoleRunner.h"
#include "playback/FFInfo.h"
#include "player/YouTubeDL.h"
#include "support/Errors.h"

TStreamInfo TStreamProbe::Probe(const QString &url, const QString &ffinfoTool)
{
    TFFInfo ffinfo(ffinfoTool, FFInfoTimeOutMs);
    TJsonObject reply;
    try {
        reply = ffinfo.GetMetadata(url);
    } catch (const EError &e) {
        // The tool's own words, without the line end it printed them with.
        throw EError(e.Message().trimmed());
    }
    // A reply without a "metadata" object counts as one with no tags, so it ends in the no-ICY
    // error below rather than in a failed lookup.
    const TJsonObject metadata = reply.IsNull(QStringLiteral("metadata")) ? TJsonObject() : reply.Obj(QStringLiteral("metadata"));
    if (metadata.IsNull(QStringLiteral("icy-name")))
        throw EError(QString::fromUtf8(NoIcyText));
    TStreamInfo info;
    info.Name = metadata.Str(QStringLiteral("icy-name")).trimmed();
    if (!metadata.IsNull(QStringLiteral("icy-url")))
        info.Url = metadata.Str(QStringLiteral("icy-url"));
    if (!metadata.IsNull(QStringLiteral("icy-description")))
        info.Description = metadata.Str(QStringLiteral("icy-description"));
    if (!metadata.IsNull(QStringLiteral("icy-br"))) {
        info.HasBitrate = true;
        info.BitrateText = metadata.Str(QStringLiteral("icy-br"));
        bool ok = false;
        // The text is kept as sent, and the number is -1 when it does not parse: "128" gives 128,
        // but "128,64" gives -1.
        const int bitrate = info.BitrateText.trimmed().toInt(&ok);
        info.Bitrate = ok ? bitrate : -1;
    }
    return info;
}

bool TStreamProbe::IsTuneIn(const QString &text)
{
    const QString url = text.trimmed();
    return url.startsWith(QLatin1String("http://tunein.com/"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("http://www.tunein.com/"), Qt::CaseInsensitive);
}

QString TStreamProbe::ResolveTuneIn(const QString &url, const QString &youTubeDLTool)
{
    const QString tool = youTubeDLTool.isEmpty() ? TYouTubeDL::ToolPath() : youTubeDLTool;
    // The "--" keeps the tool from reading an address that begins with "-" as an option.
    const TToolResult run = TConsoleRunner().Run(tool, {QStringLiteral("--get-url"), QStringLiteral("--"), url.trimmed()},
                                                 YouTubeDLTimeOutMs);
    if (!run.Started)
        throw EError(QStringLiteral("youtube-dl: ") + QString::fromUtf8(TConsoleRunner::CouldNotExecute));
    if (run.TimedOut)
        throw EError(QStringLiteral("youtube-dl did not answer within %1 s").arg(YouTubeDLTimeOutMs / 1000));
    const QString answer = run.Output.trimmed();
    // Anything that is not an address, such as the tool's own error text, becomes the message
    // shown.
    if (!answer.startsWith(QLatin1String("http")))
        throw EError(answer);
    // The tool may list several addresses: the first one is the stream.
    return answer.section(u'\n', 0, 0).trimmed();
}
