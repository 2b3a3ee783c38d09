#include "sections/rules/MacRulesView.h"

#include "sections/rules/CustomCategoriesPane.h"
#include "sections/rules/LearnedRulesPane.h"
#include "stores/TransactionStore.h"

#include <QSplitter>
#include <QVBoxLayout>

MacRulesView::MacRulesView(TransactionStore &store, MacScope &scope, MacModelUpdateSection::Account account,
                           QWidget *parent)
    : SectionView(store, scope, parent)
{
    setObjectName(QStringLiteral("rulesView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *vertical = new QSplitter(Qt::Vertical, this);
    vertical->setObjectName(QStringLiteral("rulesVerticalSplit"));
    vertical->setChildrenCollapsible(false);
    m_model = new MacModelUpdateSection(store.categorizationService(), std::move(account), vertical);
    m_model->setMinimumHeight(200);
    auto *horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setObjectName(QStringLiteral("rulesHorizontalSplit"));
    horizontal->setChildrenCollapsible(false);
    horizontal->setMinimumHeight(280);
    m_rules = new LearnedRulesPane(store, scope, horizontal);
    m_rules->setMinimumWidth(340);
    m_custom = new CustomCategoriesPane(store, scope, horizontal);
    m_custom->setMinimumWidth(320);
    horizontal->addWidget(m_rules);
    horizontal->addWidget(m_custom);
    horizontal->setStretchFactor(0, 1);
    horizontal->setStretchFactor(1, 1);
    // The rules get the larger share: their filter row is the wider one.
    horizontal->setSizes({6000, 4000});
    vertical->addWidget(m_model);
    vertical->addWidget(horizontal);
    vertical->setStretchFactor(0, 0);
    vertical->setStretchFactor(1, 1);
    // The model section's ideal height.
    vertical->setSizes({240, 10000});
    layout->addWidget(vertical);
}
