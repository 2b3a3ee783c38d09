/*
 * Builds condition trees and reads them in two ways. The factories return const nodes, each
 * filling only the members its kind uses; appendSql and evaluate then walk the tree by kind, one
 * writing text with placeholders, the other calling the leaves' tests. A leaf's SQL and its test
 * must state the same condition, or a fetch and an in-memory check would disagree.
 */
#include "persistence/PredicateNode.h"

std::shared_ptr<const PredicateNode> PredicateNode::constant(bool value)
{
    auto node = std::make_shared<PredicateNode>();
    node->m_kind = Kind::constant;
    node->m_value = value;
    return node;
}

std::shared_ptr<const PredicateNode> PredicateNode::leaf(QString sql, QVariantList binds, Test test)
{
    auto node = std::make_shared<PredicateNode>();
    node->m_kind = Kind::leaf;
    node->m_sql = std::move(sql);
    node->m_binds = std::move(binds);
    node->m_test = std::move(test);
    return node;
}

std::shared_ptr<const PredicateNode> PredicateNode::both(std::shared_ptr<const PredicateNode> a,
                                                         std::shared_ptr<const PredicateNode> b)
{
    auto node = std::make_shared<PredicateNode>();
    node->m_kind = Kind::and_;
    node->m_a = std::move(a);
    node->m_b = std::move(b);
    return node;
}

std::shared_ptr<const PredicateNode> PredicateNode::either(std::shared_ptr<const PredicateNode> a,
                                                           std::shared_ptr<const PredicateNode> b)
{
    auto node = std::make_shared<PredicateNode>();
    node->m_kind = Kind::or_;
    node->m_a = std::move(a);
    node->m_b = std::move(b);
    return node;
}

std::shared_ptr<const PredicateNode> PredicateNode::negation(std::shared_ptr<const PredicateNode> a)
{
    auto node = std::make_shared<PredicateNode>();
    node->m_kind = Kind::not_;
    node->m_a = std::move(a);
    return node;
}

// Appends to both outputs, left operand first, so that values line up with their placeholders. For
// both(leaf a = ?, negation(leaf b = ?)) the text is ((a = ?) AND (NOT (b = ?))); the brackets
// keep the tree's grouping whatever the precedence of the SQL operators.
void PredicateNode::appendSql(QString &sql, QVariantList &binds) const
{
    switch (m_kind) {
    case Kind::constant:
        sql += m_value ? QStringLiteral("1") : QStringLiteral("0");
        return;
    case Kind::leaf:
        sql += QLatin1Char('(') + m_sql + QLatin1Char(')');
        binds += m_binds;
        return;
    case Kind::and_:
    case Kind::or_:
        sql += QLatin1Char('(');
        m_a->appendSql(sql, binds);
        sql += m_kind == Kind::and_ ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        m_b->appendSql(sql, binds);
        sql += QLatin1Char(')');
        return;
    case Kind::not_:
        // Leaves on optional fields test IS NOT NULL first, so a leaf is never NULL in SQL
        // and NOT agrees with the in-memory negation.
        sql += QStringLiteral("(NOT ");
        m_a->appendSql(sql, binds);
        sql += QLatin1Char(')');
        return;
    }
}

bool PredicateNode::evaluate(const StoredRecord &record) const
{
    switch (m_kind) {
    case Kind::constant: return m_value;
    case Kind::leaf: return m_test(record);
    // The right operand's tests are not run when the left one already decides the result.
    case Kind::and_: return m_a->evaluate(record) && m_b->evaluate(record);
    case Kind::or_: return m_a->evaluate(record) || m_b->evaluate(record);
    case Kind::not_: return !m_a->evaluate(record);
    }
    return false;
}

QString PredicateNode::column(const char *name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

// The text 50%_a becomes 50\%\_a. A backslash is escaped too, or it would change the meaning of
// the character after it. SQLite has no default escape character, so the query has to name this
// one in an ESCAPE clause.
QString PredicateNode::likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A (65) becomes a (97), while Ä stays as it is. QString::toLower would fold such letters too, and
// the in-memory match would then accept text that LIKE rejects.
QString PredicateNode::asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 32));
    }
    return out;
}
