/*
 * Turns HTML into the plain text a browser would display, in one forward pass. TConverter keeps a
 * read position and an output buffer, hands "<" to the markup reader and "&" to the reference
 * decoder, and sends every other character through Put, which collapses white space. Tags only
 * change layout state (line breaks, pending blanks, the <pre> depth), while skipped elements move
 * the position past their end tag. Named references come from a table built on first use and only
 * read afterwards.
 */
#include "support/HtmlText.h"

#include <QHash>

namespace {

// HTML 4 names of the code points 160 to 255, in order.
const char *const Latin1Names[] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
    "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash",
    "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};
// EntityTable reads exactly 96 entries and maps entry i to code point 160 + i; for example, "copy"
// at index 9 gives 169.
static_assert(sizeof(Latin1Names) / sizeof(Latin1Names[0]) == 96);

const struct {
    const char *Name;
    char32_t Code;
} OtherNames[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62}, {"OElig", 338}, {"oelig", 339},
    {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249},
    {"rsaquo", 8250}, {"euro", 8364}, {"trade", 8482}, {"larr", 8592}, {"rarr", 8594}, {"hearts", 9829}};

const QHash<QString, char32_t> &EntityTable()
{
    // A function-local static is initialised once even when threads call in together; after that,
    // lookups only read it.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (int i = 0; i < 96; ++i)
            t.insert(QLatin1String(Latin1Names[i]), char32_t(160 + i));
        for (const auto &e : OtherNames)
            t.insert(QLatin1String(e.Name), e.Code);
        return t;
    }();
    return table;
}

// Browsers read references 128-159 as Windows-1252, where old pages put their dashes and quotes.
const char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Only ASCII letters and digits count, so tag and entity names stop at the first other character,
// accented letters included.
bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Returns -1 for a character that is not a digit in the chosen base, which ends a numeric
// reference.
int DigitOf(char16_t u, bool hex)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (hex && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (hex && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool IsHtmlSpace(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsBlockTag(QStringView name)
{
    static const char *const blocks[] = {"p",      "div",   "li",      "h1",      "h2",         "h3",
                                         "h4",     "h5",    "h6",      "tr",      "ul",         "ol",
                                         "dl",     "dt",    "dd",      "table",   "blockquote", "hr",
                                         "center", "form",  "section", "article", "header",     "footer",
                                         "nav",    "aside", "address", "figure",  "fieldset",   "main"};
    for (const char *b : blocks) {
        if (name == QLatin1String(b))
            return true;
    }
    return false;
}

class TConverter {
public:
    explicit TConverter(const QString &html) : FIn(html) { FOut.reserve(html.size()); }

    QString Run()
    {
        while (FPos < FIn.size()) {
            const QChar c = FIn.at(FPos);
            if (c == u'<' && ReadMarkup())
                continue;
            if (c == u'&') {
                ReadReference();
                continue;
            }
            Put(c.unicode());
            ++FPos;
        }
        return FOut.trimmed();
    }

private:
    // Outside <pre>, white space is only remembered. The single blank it stands for is written
    // before the next visible character, but not at the start of the output or of a line, so
    // leading and repeated blanks vanish.
    void Put(char32_t c)
    {
        if (FPre == 0 && c < 0x10000 && IsHtmlSpace(char16_t(c))) {
            FPendingSpace = true;
            return;
        }
        // Inside <pre> a CR is dropped, so CR LF line ends give one newline.
        if (FPre > 0 && c == u'\r')
            return;
        if (FPendingSpace && !FOut.isEmpty() && !FOut.endsWith(u'\n'))
            FOut += u' ';
        FPendingSpace = false;
        if (c == 0xAD) // a soft hyphen is not shown
            return;
        if (c == 0xA0) // a no-break space shows as a blank that never collapses
            c = u' ';
        // Characters beyond the BMP come only from numeric references and need a surrogate pair.
        if (c >= 0x10000)
            FOut += QString::fromUcs4(&c, 1);
        else
            FOut += QChar(char16_t(c));
    }

    void DropTrailingBlanks()
    {
        qsizetype end = FOut.size();
        while (end > 0 && FOut.at(end - 1) == u' ')
            --end;
        FOut.truncate(end);
    }

    // <br> passes always=true, so consecutive breaks give blank lines; block tags add a newline
    // only when the current line has text. Clearing the pending blank keeps space from the end of
    // one line from starting the next.
    void LineBreak(bool always)
    {
        DropTrailingBlanks();
        if (always || (!FOut.isEmpty() && !FOut.endsWith(u'\n')))
            FOut += u'\n';
        FPendingSpace = false;
    }

    // Skips past the end of the element that starts here ("</name ...>"); false when there is none.
    bool SkipElement(QStringView name)
    {
        const QString closing = QStringLiteral("</") + name.toString();
        // The search starts after the opening tag and ignores case, so "</SCRIPT>" ends
        // "<script>"; if no ">" follows, the input ends there.
        const qsizetype at = QStringView(FIn).indexOf(closing, FPos, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        const qsizetype gt = FIn.indexOf(u'>', at);
        FPos = gt < 0 ? FIn.size() : gt + 1;
        return true;
    }

    // Reads a comment, a declaration or a tag at "<"; false when the "<" is plain text.
    bool ReadMarkup()
    {
        const QStringView rest = QStringView(FIn).mid(FPos);
        if (rest.startsWith(QLatin1String("<!--"))) {
            // An unterminated comment hides everything after it.
            const qsizetype end = FIn.indexOf(QLatin1String("-->"), FPos + 4);
            FPos = end < 0 ? FIn.size() : end + 3;
            return true;
        }
        // A "<" as the very last character stays text.
        if (rest.size() < 2)
            return false;
        const QChar next = rest.at(1);
        if (next == u'!' || next == u'?') {
            const qsizetype gt = FIn.indexOf(u'>', FPos);
            FPos = gt < 0 ? FIn.size() : gt + 1;
            return true;
        }
        const bool closing = next == u'/';
        qsizetype p = FPos + (closing ? 2 : 1);
        const qsizetype nameBegin = p;
        // A "<" not followed by a letter (or by "/" and a letter) is text, so "a < b" prints as
        // written.
        if (p >= FIn.size() || !FIn.at(p).isLetter())
            return false;
        while (p < FIn.size() && IsAsciiAlnum(FIn.at(p)))
            ++p;
        const QString name = FIn.mid(nameBegin, p - nameBegin).toLower();
        // The tag ends at the first ">" outside a quoted attribute value.
        QChar quote;
        while (p < FIn.size()) {
            const QChar c = FIn.at(p);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
            ++p;
        }
        // When no ">" is found, the tag runs to the end of the input and is neither self-closing
        // nor followed by more text.
        const bool selfClosing = p > 0 && p < FIn.size() && FIn.at(p - 1) == u'/';
        FPos = p < FIn.size() ? p + 1 : FIn.size();
        Tag(name, closing, selfClosing);
        return true;
    }

    void Tag(const QString &name, bool closing, bool selfClosing)
    {
        if (!closing && !selfClosing) {
            if (name == u"script" || name == u"style" || name == u"title" || name == u"template") {
                // An unclosed script hides the rest of the page, as in a browser.
                if (!SkipElement(name))
                    FPos = FIn.size();
                return;
            }
            if (name == u"head") {
                // A head without its end tag ends where the body begins.
                if (!SkipElement(name)) {
                    // When neither "</head" nor "<body" follows, the position stays after <head>
                    // and the head's contents are read as ordinary text.
                    const qsizetype body = QStringView(FIn).indexOf(QLatin1String("<body"), FPos, Qt::CaseInsensitive);
                    if (body >= 0)
                        FPos = body;
                }
                return;
            }
        }
        if (name == u"br") {
            LineBreak(true);
        } else if (name == u"pre") {
            LineBreak(false);
            // Nested <pre> elements are counted; a stray end tag cannot push the depth below zero.
            FPre = closing ? qMax(0, FPre - 1) : FPre + 1;
        } else if (name == u"td" || name == u"th") {
            // Only an opening cell tag adds a separator, so the cells of a row come out as words
            // on one line.
            if (!closing)
                FPendingSpace = true;
        } else if (IsBlockTag(name)) {
            LineBreak(false);
        }
    }

    void ReadReference()
    {
        const qsizetype start = FPos;
        qsizetype p = FPos + 1;
        if (p < FIn.size() && FIn.at(p) == u'#') {
            ++p;
            const bool hex = p < FIn.size() && (FIn.at(p) == u'x' || FIn.at(p) == u'X');
            if (hex)
                ++p;
            const qsizetype digitsBegin = p;
            char32_t code = 0;
            bool overflow = false;
            while (p < FIn.size()) {
                const int value = DigitOf(FIn.at(p).unicode(), hex);
                if (value < 0)
                    break;
                // Once the value passes U+10FFFF, further digits only set the flag, so the
                // accumulator cannot wrap: the largest value multiplied is 0x10FFFF, and 0x10FFFF
                // * 16 + 15 fits easily.
                if (code > 0x10FFFF)
                    overflow = true;
                else
                    code = code * (hex ? 16 : 10) + char32_t(value);
                ++p;
            }
            // With no digits ("&#;" or "&#x"), the "&" is written and reading resumes right after
            // it, so the rest shows as text.
            if (p == digitsBegin) {
                Put(u'&');
                FPos = start + 1;
                return;
            }
            if (p < FIn.size() && FIn.at(p) == u';')
                ++p;
            FPos = p;
            // Zero, out-of-range and surrogate values become U+FFFD; for example, "&#55296;" is
            // 0xD800. Values 128..159 index the table from zero, so "&#150;" takes entry 22.
            if (overflow || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            else if (code >= 0x80 && code <= 0x9F)
                code = Cp1252High[code - 0x80];
            Put(code);
            return;
        }
        // Names are read up to 10 characters and looked up with case, so "&AMP;" writes "&" and
        // then "AMP;" as text.
        while (p < FIn.size() && p - start <= 10 && IsAsciiAlnum(FIn.at(p)))
            ++p;
        const QString name = FIn.mid(start + 1, p - start - 1);
        const bool semicolon = p < FIn.size() && FIn.at(p) == u';';
        const auto it = EntityTable().constFind(name);
        // Without ";" only the oldest references are understood, as browsers do.
        const bool legacy = name == u"amp" || name == u"lt" || name == u"gt" || name == u"quot" || name == u"nbsp"
            || name == u"copy" || name == u"reg";
        // For example, "&copy2023" decodes through the legacy rule and keeps "2023", while
        // "&hellip" without ";" stays literal text.
        if (it != EntityTable().constEnd() && (semicolon || legacy)) {
            FPos = semicolon ? p + 1 : p;
            Put(it.value());
            return;
        }
        Put(u'&');
        FPos = start + 1;
    }

    // Refers to the caller's string, which must outlive the converter; HtmlToText's temporary
    // converter meets that.
    const QString &FIn;
    QString FOut;
    qsizetype FPos = 0;
    // Depth of open <pre> elements; white space is kept as written while it is above zero.
    int FPre = 0;
    // Set by white space outside <pre> and by opening cells; cleared by each written character and
    // each line break.
    bool FPendingSpace = false;
};

} // namespace

QString HtmlToText(const QString &html)
{
    return TConverter(html).Run();
}
