#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// A forgiving view of an XML node: elements and attributes are found by local name (any "prefix:" is
// ignored), and whatever is missing reads as a null node or as "".
class TXmlNode {
public:
    TXmlNode() = default;

    bool IsNull() const { return FNode.isNull(); }
    // Local name of the element ("" for the document node or a null node).
    QString Name() const;
    // First direct child element with that local name, or a null node.
    TXmlNode Child(const QString &localName) const;
    // Direct child elements with that local name, in document order; all child elements for "".
    QList<TXmlNode> Children(const QString &localName = QString()) const;
    // The text of the node and its descendants.
    QString Text() const;
    QString ChildText(const QString &localName) const { return Child(localName).Text(); }
    QString Attr(const QString &localName) const;

private:
    friend TXmlNode ParseXml(const QByteArray &data);
    TXmlNode(const QDomDocument &doc, const QDomNode &node) : FDoc(doc), FNode(node) {}

    QDomDocument FDoc; // keeps the tree alive as long as any node of it is held
    QDomNode FNode;
};

// The deepest nesting of elements a reply may have.
inline constexpr int MaxXmlDepth = 64;

// Parses a reply (namespaces are not processed) and returns the document node: its Child() is the root
// element. Raises EError when the data is not well-formed XML or nested deeper than MaxXmlDepth.
TXmlNode ParseXml(const QByteArray &data);
