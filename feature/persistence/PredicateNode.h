#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class StoredRecord;

// A compiled predicate: a tree of SQL fragments with their bound values, each leaf able
// to evaluate itself on a record in memory with the same meaning (for records with
// unsaved changes). Column names come from schema metadata only; every value is bound.
class PredicateNode
{
public:
    using Test = std::function<bool(const StoredRecord &)>;
    enum class Kind { constant, leaf, and_, or_, not_ };

    static std::shared_ptr<const PredicateNode> constant(bool value);
    static std::shared_ptr<const PredicateNode> leaf(QString sql, QVariantList binds, Test test);
    static std::shared_ptr<const PredicateNode> both(std::shared_ptr<const PredicateNode> a,
                                                     std::shared_ptr<const PredicateNode> b);
    static std::shared_ptr<const PredicateNode> either(std::shared_ptr<const PredicateNode> a,
                                                       std::shared_ptr<const PredicateNode> b);
    static std::shared_ptr<const PredicateNode> negation(std::shared_ptr<const PredicateNode> a);

    Kind kind() const { return m_kind; }
    // Appends the SQL of this node (parenthesised) and its values in placeholder order.
    void appendSql(QString &sql, QVariantList &binds) const;
    bool evaluate(const StoredRecord &record) const;

    // Column reference for a field name (quoted identifier).
    static QString column(const char *name);
    // A LIKE pattern matching `text` literally, with \ as escape character.
    static QString likeEscaped(const QString &text);
    // ASCII-only lower-casing: SQLite's LIKE folds ASCII letters only.
    static QString asciiLower(const QString &text);

private:
    Kind m_kind = Kind::constant;
    bool m_value = true;
    QString m_sql;
    QVariantList m_binds;
    Test m_test;
    std::shared_ptr<const PredicateNode> m_a;
    std::shared_ptr<const PredicateNode> m_b;
};
