/*
 * Runs statement texts on a TSqlConnection and keeps the rows they return. Exec locks the
 * connection, gets the cached TPreparedText for the text, and prepares its statements one at a
 * time with PrepareNext as the loop reaches them. Each statement has its parameters bound by
 * folded name from FParams, is stepped to the end, and is then reset. A text of several statements
 * runs inside BEGIN IMMEDIATE and COMMIT when no transaction is open, and is rolled back on any
 * exception. TSqlRows keeps the result table, and Value looks up a column by name.
 */
#include "storage/SqlQuery.h"

#include "storage/DatabaseError.h"
#include "storage/SqlConnection.h"
#include "storage/SqlStatementCache.h"
#include "support/TimeUtils.h"

#include <sqlite3.h>

int TSqlRows::IndexOf(const QString &column) const
{
    // The scan returns the first match, so when a join yields two columns of the same name, the
    // leftmost one wins.
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TSqlRows::Value(int row, const QString &column) const
{
    const int col = IndexOf(column);
    // This check is what makes TSqlQuery::Value return a null QVariant once the cursor is past the
    // last row.
    if (row < 0 || row >= Data.size() || col < 0)
        return {};
    return Data.at(row).at(col);
}

namespace {

// True when the text from p on holds anything but blanks, comments and empty statements.
bool HasStatementText(const char *p, const char *end)
{
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';') {
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return true;
        }
    }
    return false;
}

void BindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is in UTF-8 bytes. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
    // because utf8 is destroyed when the function returns.
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void BindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate:
        BindText(stmt, index, DateText(value.toDate()));
        break;
    case QMetaType::QDateTime:
        BindText(stmt, index, DateTimeText(value.toDateTime()));
        break;
    // Any other type, such as QString, is bound as the text of toString.
    default:
        BindText(stmt, index, value.toString());
        break;
    }
}

QVariant ColumnValue(sqlite3_stmt *stmt, int col)
{
    // The type is chosen per cell from its storage class, so one column can give qlonglong in one
    // row and QString in another.
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT:
        // The text is fetched before its byte count, the order SQLite requires for the count to
        // match the text.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                          sqlite3_column_bytes(stmt, col)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, col)),
                                   sqlite3_column_bytes(stmt, col)));
    default:
        return {};
    }
}

QString ParamKey(const char *name)
{
    // ":name", "@name", "$name"; an anonymous "?" has no name and stays NULL.
    return name && name[0] ? QString::fromUtf8(name + 1).toLower() : QString();
}

// Prepares the next statement of the text; false when none is left.
bool PrepareNext(sqlite3 *db, TPreparedText &text)
{
    const char *base = text.Utf8.constData();
    const char *end = base + text.Utf8.size();
    // The next statement starts where the last one prepared ended, so each call adds at most one
    // statement.
    int offset = text.Statements.empty() ? 0 : text.Statements.back().TailOffset;
    for (;;) {
        if (!HasStatementText(base + offset, end)) {
            text.Complete = true;
            return false;
        }
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement lives on in the cache. A
        // preparation error throws, and the statements already prepared stay in the text.
        const int rc = sqlite3_prepare_v3(db, base + offset, static_cast<int>(end - (base + offset)),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
        if (rc != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
        const int tailOffset = tail ? static_cast<int>(tail - base) : static_cast<int>(end - base);
        if (!stmt) { // an empty statement: go on after it
            // A tail that does not move forward would loop forever, so it is treated as the end of
            // the text.
            if (tailOffset <= offset) {
                text.Complete = true;
                return false;
            }
            offset = tailOffset;
            continue;
        }
        TPreparedStatement prepared;
        prepared.Stmt = stmt;
        prepared.TailOffset = tailOffset;
        const int count = sqlite3_bind_parameter_count(stmt);
        prepared.ParamKeys.reserve(count);
        for (int i = 1; i <= count; ++i)
            prepared.ParamKeys.push_back(ParamKey(sqlite3_bind_parameter_name(stmt, i)));
        const bool first = text.Statements.empty();
        text.Statements.push_back(std::move(prepared));
        if (first) {
            // For example, with "CREATE TABLE t(x); INSERT INTO t VALUES(:v);", the first call
            // finds text after the CREATE, so MultiStatement is true and Complete is false. A
            // third call finds only blanks and sets Complete.
            text.MultiStatement = HasStatementText(base + tailOffset, end);
            text.Complete = !text.MultiStatement;
        }
        return true;
    }
}

} // namespace

TSqlQuery::TSqlQuery(TSqlConnection &connection, QString name, QString sql)
    : FConnection(&connection), FName(std::move(name)), FSQL(std::move(sql))
{
}

TSqlQuery &TSqlQuery::Bind(const QString &name, const QVariant &value)
{
    // Only one leading ':' is removed. A later Bind of the same name replaces the earlier value.
    QString key = name.toLower();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    FParams.insert(key, value);
    return *this;
}

TSqlQuery &TSqlQuery::Exec()
{
    std::lock_guard lock(FConnection->Mutex());
    FConnection->Open();
    sqlite3 *db = FConnection->Handle();
    // Results are cleared before anything runs, so after a failed run the rows are empty and the
    // cursor is at the start.
    FRows = TSqlRows();
    FRow = 0;
    FRowsAffected = 0;

    TPreparedText &text = FConnection->Prepared(FSQL);
    // Only the first run of a text on this connection prepares its first statement here.
    if (text.Statements.empty() && !text.Complete)
        PrepareNext(db, text);
    if (text.Statements.empty())
        throw EError(QStringLiteral("Query ") + FName + QStringLiteral(" has no statement"));

    // When the connection is already inside a transaction, the caller's transaction covers the
    // statements. BEGIN IMMEDIATE takes the write lock before the first statement runs.
    const bool transaction = text.MultiStatement && sqlite3_get_autocommit(db);
    if (transaction)
        FConnection->ExecDirect(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (size_t i = 0;; ++i) {
            // Short-circuiting means PrepareNext runs only when every statement prepared so far
            // has run and the text is not yet Complete.
            if (i >= text.Statements.size() && (text.Complete || !PrepareNext(db, text)))
                break;
            // Each statement and its keys are fetched by index after PrepareNext, whose push_back
            // may have moved the vector.
            sqlite3_stmt *stmt = text.Statements[i].Stmt;
            const std::vector<QString> &keys = text.Statements[i].ParamKeys;
            for (size_t p = 0; p < keys.size(); ++p) {
                const auto it = FParams.constFind(keys[p]);
                // Every parameter is bound on every run, so a name not bound now is NULL rather
                // than a value left from an earlier run.
                BindValue(stmt, static_cast<int>(p + 1), it == FParams.constEnd() ? QVariant() : *it);
            }
            TSqlRows rows;
            int columns = -1;
            for (;;) {
                const int rc = sqlite3_step(stmt);
                if (columns < 0 && (rc == SQLITE_ROW || rc == SQLITE_DONE)) {
                    // Read after the first step: a cached statement is prepared again there when the
                    // schema changed, and "SELECT *" may then have other columns.
                    columns = sqlite3_column_count(stmt);
                    for (int c = 0; c < columns; ++c)
                        rows.Columns.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
                }
                if (rc == SQLITE_ROW) {
                    QVariantList row;
                    row.reserve(columns);
                    for (int c = 0; c < columns; ++c)
                        row.append(ColumnValue(stmt, c));
                    rows.Data.append(std::move(row));
                } else if (rc == SQLITE_DONE) {
                    break;
                } else {
                    // The message is read first, and the statement is reset and cleared so it goes
                    // back to the cache ready to run again.
                    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
                    sqlite3_reset(stmt);
                    sqlite3_clear_bindings(stmt);
                    throw EDatabaseError(message, rc);
                }
            }
            // sqlite3_changes still holds the count of the last data-changing statement, so adding
            // it after a read-only one would count the same rows twice.
            if (!sqlite3_stmt_readonly(stmt))
                FRowsAffected += sqlite3_changes(db);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            // A statement without columns keeps the earlier rows. In "SELECT ...; UPDATE ...",
            // FRows holds the SELECT's rows, even when it returned none.
            if (columns > 0)
                FRows = std::move(rows);
        }
        if (transaction)
            FConnection->ExecDirect(QStringLiteral("COMMIT"));
    } catch (...) {
        // ROLLBACK is skipped when the transaction has already ended. Its result is ignored, so
        // the original exception is the one rethrown.
        if (transaction && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The id is the connection's last insert, so it can come from an earlier run when this one
    // inserted nothing.
    FLastInsertId = sqlite3_last_insert_rowid(db);
    return *this;
}
