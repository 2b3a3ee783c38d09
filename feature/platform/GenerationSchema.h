#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// The shape a language-model answer must have: a record of named fields (text,
// whole number, number, truth value, nested record or list), each with the description
// the model reads. A value type; copies share their immutable parts.
class GenerationSchema
{
public:
    enum class Kind { text, integer, number, boolean, record, list };

    struct Field;

    static GenerationSchema text(QString description = {});
    static GenerationSchema integer(QString description = {});
    // A whole number the model keeps between `minimum` and `maximum`, both included.
    static GenerationSchema integer(QString description, qint64 minimum, qint64 maximum);
    static GenerationSchema number(QString description = {});
    static GenerationSchema boolean(QString description = {});
    // A record named `typeName`; `fields` in the order the model should write them.
    static GenerationSchema record(QString typeName, QString description, QList<Field> fields);
    static GenerationSchema list(GenerationSchema element, QString description = {});

    Kind kind() const;
    const QString &typeName() const;
    const QString &description() const;
    const QList<Field> &fields() const;
    // The range guide of an integer; none without one.
    std::optional<std::pair<qint64, qint64>> range() const;
    // The element of a list; only for Kind::list.
    const GenerationSchema &element() const;

    // A JSON Schema text of the shape with every description, as handed to a model.
    QJsonObject toJson() const;
    // Whether the value has this shape: every required field present with its kind,
    // optional ones absent, null or of their kind, no field that is not declared.
    // An integer must be a whole number that fits 64 bits, inside its range when it has one.
    bool accepts(const QJsonValue &value) const;

private:
    struct Node;
    static std::shared_ptr<Node> makeNode(Kind kind, QString description);
    explicit GenerationSchema(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

struct GenerationSchema::Field
{
    QString name;
    GenerationSchema schema;
    bool optional = false;
};
