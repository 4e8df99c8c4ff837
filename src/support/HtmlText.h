#pragma once

#include <QString>

// The text of an HTML document or fragment as a browser shows it, trimmed: head, scripts and styles are
// skipped, <br> and block boundaries become line breaks, white space collapses as in a browser (kept
// inside <pre>), and named and numeric character references are decoded. Safe on any thread.
QString HtmlToText(const QString &html);
