#include "storage/SqlConnection.h"

#include "storage/DatabaseError.h"
#include "storage/SqlStatementCache.h"

#include <QHash>
#include <sqlite3.h>

bool EDatabaseError::IsLocked() const noexcept
{
    const int primary = FCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

TPreparedText::~TPreparedText()
{
    for (TPreparedStatement &s : Statements)
        sqlite3_finalize(s.Stmt);
}

struct TSqlConnection::TCache {
    QHash<QString, std::shared_ptr<TPreparedText>> Texts;
};

namespace {

// SQLite's own LOWER folds ASCII only, so "ЗЕМФИРА" would never find "Земфира". This one folds every
// letter the way Qt does and is the same as the built-in for ASCII text. It serves queries only.
void UnicodeLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    QByteArray lowered(text, size);
    bool ascii = true;
    for (char &c : lowered) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (!ascii)
        lowered = QString::fromUtf8(text, size).toLower().toUtf8();
    sqlite3_result_text(context, lowered.constData(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

// The folded form of a name kept beside it (Artist.name_folded, Track.title_folded): full case folding
// of every alphabet. Only the program computes it; the file itself never depends on it (no index,
// trigger or check calls it), so any SQLite tool can read, check and rebuild the library.
void Fold(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = FoldName(QString::fromUtf8(text, size)).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// Statement texts are the fixed texts of the catalogue; the bound is only a guard against a caller
// that builds texts on the fly.
constexpr qsizetype MaxCachedTexts = 512;
} // namespace

QString FoldName(const QString &name)
{
    return name.toCaseFolded();
}

void RegisterLibraryFunctions(sqlite3 *db)
{
    // Queries only: an index on LOWER(...) would be read differently by every other SQLite.
    sqlite3_create_function_v2(db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               UnicodeLower, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tl_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, Fold,
                               nullptr, nullptr, nullptr);
}

TSqlConnection::TSqlConnection(QString roleName, QString path)
    : TSqlConnection(std::move(roleName), std::move(path), TOptions())
{
}

TSqlConnection::TSqlConnection(QString roleName, QString path, TOptions options)
    : FRoleName(std::move(roleName)), FPath(std::move(path)), FOptions(options), FCache(std::make_unique<TCache>())
{
}

TSqlConnection::~TSqlConnection()
{
    Close();
}

void TSqlConnection::SetPath(const QString &path)
{
    std::lock_guard lock(FMutex);
    FPath = path;
}

void TSqlConnection::Open()
{
    std::lock_guard lock(FMutex);
    if (!FDb)
        OpenLocked();
}

void TSqlConnection::OpenLocked()
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (FOptions.Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(FPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw EDatabaseError(message, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    // The revision scripts and some stored statements use "..." for literals.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    sqlite3_busy_timeout(db, FOptions.BusyTimeoutMs);
    RegisterLibraryFunctions(db);
    FDb = db;
    try {
        ExecDirect(FOptions.ForeignKeys ? QStringLiteral("PRAGMA foreign_keys=ON") : QStringLiteral("PRAGMA foreign_keys=OFF"));
        if (FOptions.Wal) {
            ExecDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
            // With WAL this keeps the file consistent; only a power cut can cost the last commits, and
            // the import's many small writes no longer wait for the disk one by one.
            ExecDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    } catch (...) {
        CloseLocked();
        throw;
    }
}

void TSqlConnection::Close()
{
    std::lock_guard lock(FMutex);
    CloseLocked();
}

void TSqlConnection::CloseLocked()
{
    FCache->Texts.clear(); // finalizes every statement before the handle goes
    if (FDb) {
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
}

bool TSqlConnection::IsOpen() const
{
    return FDb != nullptr;
}

void TSqlConnection::ExecDirect(const QString &sql)
{
    std::lock_guard lock(FMutex);
    if (!FDb)
        OpenLocked();
    char *error = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(FDb));
        sqlite3_free(error);
        throw EDatabaseError(message, sqlite3_extended_errcode(FDb));
    }
}

TPreparedText &TSqlConnection::Prepared(const QString &sql)
{
    auto it = FCache->Texts.constFind(sql);
    if (it != FCache->Texts.constEnd())
        return **it;
    if (FCache->Texts.size() >= MaxCachedTexts)
        FCache->Texts.clear();
    auto text = std::make_shared<TPreparedText>(sql);
    TPreparedText &ref = *text;
    FCache->Texts.insert(sql, std::move(text));
    return ref;
}
