#pragma once

#include "sections/rules/MacModelUpdateSection.h"
#include "widgets/SectionView.h"

#include <QWidget>

class CustomCategoriesPane;
class LearnedRulesPane;
class MacScope;
class TransactionStore;

// The rules section: the classifier model above the learned rules (left) and the
// custom categories (right), in split panes. Store and scope must outlive the view.
// GUI thread.
class MacRulesView : public SectionView
{
    Q_OBJECT

public:
    MacRulesView(TransactionStore &store, MacScope &scope, MacModelUpdateSection::Account account,
                 QWidget *parent = nullptr);

    MacModelUpdateSection *modelSection() const { return m_model; }
    LearnedRulesPane *rulesPane() const { return m_rules; }
    CustomCategoriesPane *customPane() const { return m_custom; }
    // Nothing of its own: the panes follow their stores.
    void reload() override {}

private:
    MacModelUpdateSection *m_model;
    LearnedRulesPane *m_rules;
    CustomCategoriesPane *m_custom;
};
