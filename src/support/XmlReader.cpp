/*
 * Wraps a parsed DOM tree so that callers find elements and attributes by local name and get null
 * nodes or empty text instead of failures. ParseXml first streams the bytes once to bound the
 * depth of elements. It then builds the DOM without namespace processing, so prefixed names keep
 * their "prefix:" and are matched on the part after the first colon. Each TXmlNode holds the
 * document handle alongside its node.
 */
#include "support/XmlReader.h"

#include "support/Errors.h"

#include <QDomNamedNodeMap>
#include <QXmlStreamReader>

namespace {

QStringView LocalName(const QString &qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    // Only the first colon splits: "a:b" gives "b", and a name without a colon is returned whole.
    return colon < 0 ? QStringView(qualified) : QStringView(qualified).mid(colon + 1);
}

bool HasLocalName(const QDomNode &node, const QString &localName)
{
    return LocalName(node.nodeName()) == localName;
}

} // namespace

QString TXmlNode::Name() const
{
    return FNode.isElement() ? LocalName(FNode.nodeName()).toString() : QString();
}

TXmlNode TXmlNode::Child(const QString &localName) const
{
    for (QDomNode n = FNode.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && HasLocalName(n, localName))
            return TXmlNode(FDoc, n);
    }
    return TXmlNode();
}

QList<TXmlNode> TXmlNode::Children(const QString &localName) const
{
    QList<TXmlNode> result;
    for (QDomNode n = FNode.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && (localName.isEmpty() || HasLocalName(n, localName)))
            result.append(TXmlNode(FDoc, n));
    }
    return result;
}

QString TXmlNode::Text() const
{
    if (FNode.isElement())
        return FNode.toElement().text();
    if (FNode.isDocument())
        return FNode.toDocument().documentElement().text();
    return QString();
}

QString TXmlNode::Attr(const QString &localName) const
{
    if (!FNode.isElement())
        return QString();
    const QDomElement element = FNode.toElement();
    // An exact match of the whole attribute name is tried first. Otherwise the first attribute
    // whose local part matches, in map order, wins.
    if (element.hasAttribute(localName))
        return element.attribute(localName);
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attr = attributes.item(i);
        if (HasLocalName(attr, localName))
            return attr.nodeValue();
    }
    return QString();
}

TXmlNode ParseXml(const QByteArray &data)
{
    // The document model costs far more than linear time on deep nesting: a linear pass refuses it
    // first.
    QXmlStreamReader reader(data);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Depth counts the elements open at this point, so the first element at level 65
            // raises before any DOM is built.
            if (++depth > MaxXmlDepth)
                throw EError(QStringLiteral("Invalid XML reply: nested deeper than %1 levels (line %2)")
                                 .arg(MaxXmlDepth)
                                 .arg(reader.lineNumber()));
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // The streaming pass stops quietly on a syntax error; this parse then raises it with its line
    // and column.
    if (!doc.setContent(data, false, &message, &line, &column))
        throw EError(QStringLiteral("Invalid XML reply: %1 (line %2, column %3)").arg(message).arg(line).arg(column));
    return TXmlNode(doc, doc);
}
