/*
 * Builds trees of schema nodes and walks them in two ways: to write the shape as JSON Schema and
 * to check a JSON value against it. A factory fills a node from makeNode() and wraps it in a
 * GenerationSchema, which holds it as const from then on. Records keep their children in fields
 * and lists in element, so toJson() and accepts() recurse from the root down. Both switch on the
 * kind, so a new kind needs a case in each.
 */
#include "platform/GenerationSchema.h"

#include <QJsonArray>

#include <cmath>

// Which members carry meaning depends on kind: typeName and fields belong to a record, element to
// a list, range to an integer made with bounds. The rest keep their empty defaults.
struct GenerationSchema::Node
{
    Kind kind = Kind::text;
    QString typeName;
    QString description;
    QList<Field> fields;
    std::shared_ptr<const GenerationSchema> element;
    std::optional<std::pair<qint64, qint64>> range;
};

// Returns the node non-const so that a factory can still set its range, fields or element before
// the constructor takes it as a pointer to const.
std::shared_ptr<GenerationSchema::Node> GenerationSchema::makeNode(Kind kind, QString description)
{
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->description = std::move(description);
    return node;
}

GenerationSchema GenerationSchema::text(QString description)
{
    return GenerationSchema(makeNode(Kind::text, std::move(description)));
}

GenerationSchema GenerationSchema::integer(QString description)
{
    return GenerationSchema(makeNode(Kind::integer, std::move(description)));
}

GenerationSchema GenerationSchema::integer(QString description, qint64 minimum, qint64 maximum)
{
    auto node = makeNode(Kind::integer, std::move(description));
    node->range = std::pair(minimum, maximum);
    return GenerationSchema(std::move(node));
}

GenerationSchema GenerationSchema::number(QString description)
{
    return GenerationSchema(makeNode(Kind::number, std::move(description)));
}

GenerationSchema GenerationSchema::boolean(QString description)
{
    return GenerationSchema(makeNode(Kind::boolean, std::move(description)));
}

GenerationSchema GenerationSchema::record(QString typeName, QString description, QList<Field> fields)
{
    auto node = makeNode(Kind::record, std::move(description));
    node->typeName = std::move(typeName);
    node->fields = std::move(fields);
    return GenerationSchema(std::move(node));
}

GenerationSchema GenerationSchema::list(GenerationSchema element, QString description)
{
    auto node = makeNode(Kind::list, std::move(description));
    node->element = std::make_shared<const GenerationSchema>(std::move(element));
    return GenerationSchema(std::move(node));
}

GenerationSchema::Kind GenerationSchema::kind() const { return m_node->kind; }
const QString &GenerationSchema::typeName() const { return m_node->typeName; }
const QString &GenerationSchema::description() const { return m_node->description; }
const QList<GenerationSchema::Field> &GenerationSchema::fields() const { return m_node->fields; }
std::optional<std::pair<qint64, qint64>> GenerationSchema::range() const { return m_node->range; }

const GenerationSchema &GenerationSchema::element() const
{
    // The assertion is compiled out of release builds, so callers check kind() first: element is
    // null for other kinds.
    Q_ASSERT(m_node->kind == Kind::list);
    return *m_node->element;
}

QJsonObject GenerationSchema::toJson() const
{
    QJsonObject json;
    switch (m_node->kind) {
    case Kind::text: json[u"type"] = QStringLiteral("string"); break;
    case Kind::integer:
        json[u"type"] = QStringLiteral("integer");
        if (m_node->range) {
            json[u"minimum"] = double(m_node->range->first);
            json[u"maximum"] = double(m_node->range->second);
        }
        break;
    case Kind::number: json[u"type"] = QStringLiteral("number"); break;
    case Kind::boolean: json[u"type"] = QStringLiteral("boolean"); break;
    case Kind::list:
        json[u"type"] = QStringLiteral("array");
        json[u"items"] = m_node->element->toJson();
        break;
    case Kind::record: {
        json[u"type"] = QStringLiteral("object");
        json[u"title"] = m_node->typeName;
        QJsonObject properties;
        QJsonArray required;
        // QJsonObject sorts its keys, so properties loses the declared order and this array keeps
        // it: fields total, date are listed there as date, total, but here as total, date.
        QJsonArray order;
        for (const Field &field : m_node->fields) {
            properties[field.name] = field.schema.toJson();
            order.append(field.name);
            if (!field.optional)
                required.append(field.name);
        }
        json[u"properties"] = properties;
        json[u"required"] = required;
        json[u"x-order"] = order;
        json[u"additionalProperties"] = false;
        break;
    }
    }
    if (!m_node->description.isEmpty())
        json[u"description"] = m_node->description;
    return json;
}

bool GenerationSchema::accepts(const QJsonValue &value) const
{
    switch (m_node->kind) {
    case Kind::text: return value.isString();
    case Kind::boolean: return value.isBool();
    case Kind::number: return value.isDouble() && std::isfinite(value.toDouble());
    case Kind::integer: {
        if (!value.isDouble())
            return false;
        const double d = value.toDouble();
        // 9.2e18 lies just below 2^63 (about 9.223e18), so an accepted value can be converted to
        // qint64 without overflow. 3.0 passes as whole, while 3.5 differs from its floor 3 and
        // fails.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.2e18)
            return false;
        return !m_node->range || (d >= double(m_node->range->first) && d <= double(m_node->range->second));
    }
    case Kind::list: {
        if (!value.isArray())
            return false;
        // An empty array passes, since no item can fail.
        for (const QJsonValue &item : value.toArray()) {
            if (!m_node->element->accepts(item))
                return false;
        }
        return true;
    }
    case Kind::record: {
        if (!value.isObject())
            return false;
        const QJsonObject object = value.toObject();
        // Counts the declared fields found in the object, to expose undeclared ones at the end:
        // with fields a and b, an object holding a, b and c gives 2 against a size of 3 and is
        // refused. This relies on field names being distinct.
        qsizetype known = 0;
        for (const Field &field : m_node->fields) {
            const auto it = object.constFind(field.name);
            if (it == object.constEnd()) {
                if (!field.optional)
                    return false;
                continue;
            }
            ++known;
            // Tested before the field's own schema, because no kind accepts null. A null in a
            // required field is therefore refused.
            if (field.optional && it->isNull())
                continue;
            if (!field.schema.accepts(*it))
                return false;
        }
        return known == object.size();
    }
    }
    return false;
}
