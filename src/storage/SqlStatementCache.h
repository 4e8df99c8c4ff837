#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct sqlite3_stmt;

// Internal to the SQL wrapper: the prepared statements of one statement text on one connection.
struct TPreparedStatement {
    sqlite3_stmt *Stmt = nullptr;
    std::vector<QString> ParamKeys; // parameter i + 1: its name folded to lower case, without the ':'
    int TailOffset = 0;             // where the next statement of the text begins (UTF-8 bytes)
};

struct TPreparedText {
    explicit TPreparedText(const QString &sql) : Utf8(sql.toUtf8()) {}
    ~TPreparedText();
    TPreparedText(const TPreparedText &) = delete;
    TPreparedText &operator=(const TPreparedText &) = delete;

    QByteArray Utf8;
    // Statements are prepared one by one, each just before it first runs: a later statement may name
    // a table that an earlier one of the same text creates.
    std::vector<TPreparedStatement> Statements;
    bool Complete = false;
    bool MultiStatement = false;
};
