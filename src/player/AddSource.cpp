/*
 * Builds TSourceItem records for sources the user adds: from a local file, from a typed address
 * (YouTube, SoundCloud, or otherwise a file path), or from the database's suitable tracks for an
 * artist. It also gives the file dialog's filters and the text of a source's list line.
 */
#include "player/AddSource.h"

#include "player/SoundCloud.h"
#include "player/YouTube3.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/UrlUtils.h"

#include <QFileInfo>

QStringList TAddSource::FileFilters()
{
    return {"*.mp3", "*.flac", "*.ogg", "*.mp4", "*.m4a", "*.m4b", "*.wma", "*.wav", "*.ape"};
}

TSourceItem TAddSource::FromFile(const QString &path)
{
    const QFileInfo file(path);
    // A missing path or a directory raises EError.
    if (!file.isFile())
        throw EError(QStringLiteral("Файл не найден"));
    // The absolute path is stored, so the source does not depend on the working directory.
    return TSourceItem{file.fileName(), stFile, file.absoluteFilePath(), {}};
}

TSourceItem TAddSource::FromUrl(const QString &text, const QString &youTubeKey, const QString &soundCloudId)
{
    const QString url = text.trimmed();
    // Anything not classed as YouTube or SoundCloud is taken as a file path, so an unknown address
    // fails with the file error.
    switch (SourceTypeFromStream(url)) {
    case stYouTube: {
        // The id is the "v" parameter: "...watch?v=abc&t=5" gives "abc"; the stream keeps the id
        // and the browse field the address as typed.
        const QString id = GetUrlParam(url, QStringLiteral("v"));
        const TJsonObject reply = TYouTube3(youTubeKey).Videos({ytp_snippet}, id);
        const QString title = reply.Arr(QStringLiteral("items")).Obj(0).Obj(QStringLiteral("snippet")).Str(QStringLiteral("title"));
        return TSourceItem{title, stYouTube, id, url};
    }
    case stSoundCloud: {
        const TJsonObject track = TSoundCloud(soundCloudId).Resolve(url);
        // A track without "stream_url" is refused.
        if (track.IsNull(QStringLiteral("stream_url")))
            throw EError(QStringLiteral("Нет потока"));
        return TSourceItem{track.Str(QStringLiteral("title")), stSoundCloud, QString::number(track.Int(QStringLiteral("id"))), url};
    }
    default:
        return FromFile(url);
    }
}

QList<TSourceItem> TAddSource::Suitable(TDB &db, int artistID)
{
    TSqlQuery select = db.Query("SuitableTracks");
    select.Bind(QStringLiteral("artist_id"), artistID).Exec();
    QList<TSourceItem> sources;
    for (int row = 0; row < select.RowCount(); ++row) {
        const int kind = select.Rows().Value(row, QStringLiteral("id_source_from")).toInt();
        // Rows whose source kind is not a known TSourceType are skipped.
        if (!IsSourceType(kind))
            continue;
        sources << TSourceItem{select.Rows().Value(row, QStringLiteral("source_name")).toString(), TSourceType(kind),
                               select.Rows().Value(row, QStringLiteral("stream")).toString(),
                               select.Rows().Value(row, QStringLiteral("stream_browse")).toString()};
    }
    return sources;
}

QString TAddSource::LineText(const TSourceItem &source)
{
    // The kind's label, a space, then the source's name.
    return SourceTypeLabel(source.SourceType) + u' ' + source.SourceName;
}
