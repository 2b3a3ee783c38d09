/*
 * Ties a condition tree to the record class it applies to, so that predicates over different
 * classes cannot be combined. Each object shares ownership of a const node; the operators build a
 * new parent over their operands and leave both predicates unchanged. The same tree serves
 * evaluate in memory and, through node(), the writing of SQL.
 */
#pragma once

#include "persistence/PredicateNode.h"

#include <memory>

// A typed predicate over records of class R, built from R's field keys:
//   TransactionEntity::Field::accountId == accountUuid
//   TransactionEntity::Field::amount < Decimal(0) && !TransactionEntity::Field::userCorrected.isTrue()
//   TransactionEntity::Field::counterparty.contains(searchText)
// See FieldKey.h for the operators.
template<typename R>
class Predicate
{
public:
    Predicate() : m_node(PredicateNode::constant(true)) {}
    explicit Predicate(std::shared_ptr<const PredicateNode> node) : m_node(std::move(node)) {}

    static Predicate always() { return Predicate(PredicateNode::constant(true)); }
    static Predicate never() { return Predicate(PredicateNode::constant(false)); }

    const std::shared_ptr<const PredicateNode> &node() const { return m_node; }
    bool evaluate(const R &record) const { return m_node->evaluate(record); }

    // An overloaded && builds both operands first; skipping the right side happens later, in
    // PredicateNode::evaluate.
    friend Predicate operator&&(const Predicate &a, const Predicate &b)
    {
        return Predicate(PredicateNode::both(a.m_node, b.m_node));
    }
    friend Predicate operator||(const Predicate &a, const Predicate &b)
    {
        return Predicate(PredicateNode::either(a.m_node, b.m_node));
    }
    friend Predicate operator!(const Predicate &a) { return Predicate(PredicateNode::negation(a.m_node)); }

private:
    std::shared_ptr<const PredicateNode> m_node;
};
