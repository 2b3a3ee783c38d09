/*
 * Loads the learned rules into m_rules, narrows them to positions and hands both to the list
 * model. reload() is the one route by which m_rules changes: it reads the service, sorts,
 * refreshes the header, banner and buttons, and ends in refilter(). Filter and search changes go
 * straight to refilter() without reading the service again. Deletes and the adoption start from an
 * answered question, call the service with m_changingRules set so that its rulesChanged signal
 * queues nothing, and then reload directly.
 */
#include "sections/rules/LearnedRulesPane.h"

#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "localization/L10n.h"
#include "model/FinancialEntity.h"
#include "scope/MacScope.h"
#include "sections/rules/LearnedRulesModel.h"
#include "sections/rules/PaneHeader.h"
#include "sections/rules/PaneRowDelegate.h"
#include "sections/rules/SegmentedPicker.h"
#include "sections/rules/UnavailableView.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/MacTextStyle.h"
#include "widgets/QuestionDialog.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

LearnedRulesPane::LearnedRulesPane(TransactionStore &store, MacScope &scope, QWidget *parent)
    : QWidget(parent), m_store(store), m_scope(scope), m_reload(this, [this] { reload(); })
{
    setObjectName(QStringLiteral("learnedRulesPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new PaneHeader(L10n::learned_rules(), L10n::rules_count(0), this);
    layout->addWidget(m_header);

    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("rulesFilterRow"));
    m_filterLayout = new QGridLayout(m_filterRow);
    m_filterLayout->setContentsMargins(16, 0, 16, 8);
    m_filterLayout->setVerticalSpacing(6);
    // The labels must stay in the order of UsageFilter, and those of the next picker in the order
    // of ScopeFilter, because the connections below cast the picked index straight to the enum.
    m_usagePicker = new SegmentedPicker({L10n::all(), L10n::rules_used(), L10n::rules_unused()}, m_filterRow);
    m_usagePicker->setObjectName(QStringLiteral("rulesUsageFilter"));
    m_scopePicker = new SegmentedPicker({L10n::all(), L10n::rules_scope_this_entity(), L10n::rule_global_badge()},
                                        m_filterRow);
    m_scopePicker->setObjectName(QStringLiteral("rulesScopeFilter"));
    m_scopePicker->setAccessibleName(L10n::rules_scope_filter());
    m_deleteUnused = new QPushButton(m_filterRow);
    m_deleteUnused->setObjectName(QStringLiteral("rulesDeleteUnused"));
    QPalette destructive = m_deleteUnused->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xD7, 0x26, 0x1E));
    m_deleteUnused->setPalette(destructive);
    m_filterLayout->addWidget(m_usagePicker, 0, 0);
    m_filterLayout->addWidget(m_scopePicker, 0, 1);
    // Column 2 stays empty and takes the spare width, which keeps the pickers at the left and the
    // delete button in column 3 at the right edge.
    m_filterLayout->setColumnStretch(2, 1);
    placeDeleteUnused(false);
    layout->addWidget(m_filterRow);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("rulesAdoptBanner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(16, 0, 16, 8);
    banner->setSpacing(8);
    auto *warning = new QLabel(m_banner);
    const int symbolSize = QFontMetrics(font()).height();
    // The theme draws this symbol in orange already.
    warning->setPixmap(SymbolIcons::icon(u"exclamationmark.triangle").pixmap(symbolSize, symbolSize));
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("rulesBannerText"));
    m_bannerText->setTextFormat(Qt::PlainText);
    MacTextStyle::makeCaption(m_bannerText);
    m_adoptButton = new QPushButton(m_banner);
    m_adoptButton->setObjectName(QStringLiteral("rulesAdoptButton"));
    m_adoptButton->setFlat(true);
    m_adoptButton->setCursor(Qt::PointingHandCursor);
    m_adoptButton->setFont(MacTextStyle::font(MacTextStyle::Style::caption, font()));
    QPalette link = m_adoptButton->palette();
    link.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    m_adoptButton->setPalette(link);
    banner->addWidget(warning, 0, Qt::AlignTop);
    banner->addWidget(m_bannerText, 1);
    banner->addWidget(m_adoptButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_banner);

    m_content = new QStackedWidget(this);
    m_empty = new UnavailableView(QStringLiteral("brain"), L10n::no_rules_yet(), L10n::no_rules_description(),
                                  m_content);
    m_listPage = new QWidget(m_content);
    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(16, 0, 16, 0);
    listLayout->setSpacing(6);
    m_searchField = new QLineEdit(m_listPage);
    m_searchField->setObjectName(QStringLiteral("rulesSearch"));
    m_searchField->setPlaceholderText(L10n::mac_search_prompt());
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(SymbolIcons::icon(u"magnifyingglass"), QLineEdit::LeadingPosition);
    m_list = new QListView(m_listPage);
    m_list->setObjectName(QStringLiteral("rulesList"));
    // Lets the view take one row's size for the rest, so the delegate must give all rows the same
    // height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_model = new LearnedRulesModel(m_list);
    m_delegate = new PaneRowDelegate(m_list);
    m_delegate->setTrashToolTip(L10n::delete_());
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    listLayout->addWidget(m_searchField);
    listLayout->addWidget(m_list, 1);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_listPage);
    layout->addWidget(m_content, 1);

    connect(m_usagePicker, &SegmentedPicker::currentChanged, this,
            [this](int index) { setUsageFilter(UsageFilter(index)); });
    connect(m_scopePicker, &SegmentedPicker::currentChanged, this,
            [this](int index) { setScopeFilter(ScopeFilter(index)); });
    connect(m_searchField, &QLineEdit::textChanged, this, &LearnedRulesPane::setSearch);
    connect(m_deleteUnused, &QPushButton::clicked, this, &LearnedRulesPane::askToDeleteUnused);
    connect(m_adoptButton, &QPushButton::clicked, this, &LearnedRulesPane::askToAdoptGlobals);
    connect(m_delegate, &PaneRowDelegate::trashClicked, this,
            [this](const QModelIndex &index) { askToDelete(m_model->row(index.row())); });

    // What the list is keyed by: the store's refresh, the scope's entity, and the rules
    // themselves (the rules service does not renew the store's refresh).
    connect(&store, &TransactionStore::refreshTriggerChanged, this, [this] { m_reload.request(); });
    connect(&scope, &MacScope::entityIdChanged, this, [this] { m_reload.request(); });
    connect(&rulesService(), &LearnedRulesService::rulesChanged, this, [this] {
        if (!m_changingRules)
            m_reload.request();
    });
    reload();
}

LearnedRulesService &LearnedRulesPane::rulesService() const
{
    return m_store.categorizationService().learnedRulesService();
}

void LearnedRulesPane::reload()
{
    // A direct call does the work of a queued one, so a waiting request is dropped instead of
    // loading the same rules twice.
    m_reload.cancel();
    const std::optional<QUuid> entity = m_scope.entityId();
    QList<LearnedRuleRow> rows;
    {
        // Reading the rules writes pending uses, which announces a change we are reading.
        const bool changing = std::exchange(m_changingRules, true);
        const QList<LearnedRule> all = rulesService().getAllRules();
        // Put back rather than cleared, so that a reload begun while the flag was already set
        // leaves it set.
        m_changingRules = changing;
        rows.reserve(all.size());
        // Rules of other entities are dropped only while the scope has an entity. With entity A
        // selected, the rules of A and the global ones stay and those of B go; with none selected,
        // the rules of all entities are listed.
        for (const LearnedRule &rule : all) {
            if (rule.entityId && entity && *rule.entityId != *entity)
                continue;
            rows.append(LearnedRuleRow{rule.merchantKey, rule.category, rule.usageCount, rule.entityId, rule.direction});
        }
    }
    // Equal counts keep the service's order: most recently used first.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LearnedRuleRow &a, const LearnedRuleRow &b) { return a.usageCount > b.usageCount; });
    // The model keeps the address of m_rules and positions into it. From here until refilter()
    // those positions belong to the old list, so nothing in between may read rows through the
    // model.
    m_rules = std::move(rows);
    refreshChrome();
    refilter();
}

// Positions into m_rules in ascending order, so the filtered list keeps the sorting by use. A rule
// must pass the usage, scope and search tests together: with usage counts 5, 2 and 0, the unused
// filter alone gives {2}.
std::vector<int> LearnedRulesPane::shownPositions() const
{
    std::vector<int> shown;
    shown.reserve(size_t(m_rules.size()));
    for (int i = 0; i < m_rules.size(); ++i) {
        const LearnedRuleRow &rule = m_rules.at(i);
        if ((m_usageFilter == UsageFilter::used && rule.usageCount <= 0)
            || (m_usageFilter == UsageFilter::unused && rule.usageCount != 0))
            continue;
        if ((m_scopeFilter == ScopeFilter::thisEntity && !rule.entityId)
            || (m_scopeFilter == ScopeFilter::global && rule.entityId))
            continue;
        // Untrimmed: a search of spaces looks for those spaces.
        if (!m_search.isEmpty() && !rule.merchantKey.contains(m_search, Qt::CaseInsensitive))
            continue;
        shown.push_back(i);
    }
    return shown;
}

QList<LearnedRuleRow> LearnedRulesPane::filteredRules() const
{
    QList<LearnedRuleRow> out;
    for (int position : shownPositions())
        out.append(m_rules.at(position));
    return out;
}

int LearnedRulesPane::globalRuleCount() const
{
    return int(std::count_if(m_rules.cbegin(), m_rules.cend(), [](const LearnedRuleRow &r) { return !r.entityId; }));
}

// Counts over the whole loaded list, the same rules deleteUnused() goes through, so the number on
// the button does not follow the filters or the search.
int LearnedRulesPane::unusedRuleCount() const
{
    return int(std::count_if(m_rules.cbegin(), m_rules.cend(),
                             [](const LearnedRuleRow &r) { return r.usageCount == 0; }));
}

void LearnedRulesPane::setUsageFilter(UsageFilter filter)
{
    // Ends the circle between picker and setter: the filter is stored before setCurrent() is
    // called, so a currentChanged sent back from there finds it equal and returns here.
    // setScopeFilter() works the same way.
    if (m_usageFilter == filter)
        return;
    m_usageFilter = filter;
    m_usagePicker->setCurrent(int(filter));
    refilter();
}

void LearnedRulesPane::setScopeFilter(ScopeFilter filter)
{
    if (m_scopeFilter == filter)
        return;
    m_scopeFilter = filter;
    m_scopePicker->setCurrent(int(filter));
    refilter();
}

void LearnedRulesPane::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    // While the user types, the field already holds this text, and setting it again would move the
    // cursor to the end. A call from code does change the field; its textChanged comes back here
    // and stops at the first test, because m_search is already stored.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    refilter();
}

void LearnedRulesPane::refilter()
{
    // Global badges are asked for only while the scope has an entity. The model is reset by this
    // call, so the list's selection is lost with each change of filter, search or rules.
    m_model->show(&m_rules, shownPositions(), m_scope.entityId().has_value());
}

QString LearnedRulesPane::entityName() const
{
    const auto entity = m_store.financialEntityStore().entity(m_scope.entityId());
    return entity ? entity->displayName() : QString();
}

bool LearnedRulesPane::isBannerShown() const
{
    // Reads the banner's own hidden flag. isVisible() would also be false while a parent is
    // hidden, for instance before the pane is first shown.
    return !m_banner->isHidden();
}

void LearnedRulesPane::refreshChrome()
{
    m_header->setSubtitle(L10n::rules_count(m_rules.size()));
    const bool hasRules = !m_rules.isEmpty();
    m_filterRow->setVisible(hasRules);
    const int unused = unusedRuleCount();
    m_deleteUnused->setVisible(unused >= 1);
    m_deleteUnused->setText(L10n::rules_delete_unused(unused));
    const int globals = globalRuleCount();
    const auto entity = m_store.financialEntityStore().entity(m_scope.entityId());
    // The entity must exist in the store, not just be set in the scope, since the banner's button
    // names it and hands the rules to it.
    m_banner->setVisible(hasRules && globals > 0 && entity);
    // Without an entity the banner is hidden, so its texts may stay as they were.
    if (entity) {
        m_bannerText->setText(L10n::rules_global_warning(globals));
        m_adoptButton->setText(ViewText::actionText(L10n::rules_adopt_globals(entity->displayName())));
    }
    m_content->setCurrentWidget(hasRules ? m_listPage : m_empty);
}

void LearnedRulesPane::askToDelete(const LearnedRuleRow &row)
{
    // Kept as a copy, because the row passed in can live in m_rules, which a reload may replace
    // while the question is open. deletePending() uses it up; the other callback clears it.
    m_pendingDelete = row;
    m_question = QuestionDialog::ask(
        this,
        {QStringLiteral("deleteRuleQuestion"), L10n::delete_rule_confirmation(), L10n::delete_rule_message(),
         L10n::delete_(), true, {}},
        [this] { deletePending(); }, [this] { m_pendingDelete.reset(); });
}

void LearnedRulesPane::askToDeleteUnused()
{
    m_question = QuestionDialog::ask(this,
                                     {QStringLiteral("deleteUnusedQuestion"), L10n::rules_delete_unused(unusedRuleCount()),
                                      L10n::delete_rule_message(), L10n::delete_(), true, {}},
                                     [this] { deleteUnused(); });
}

void LearnedRulesPane::askToAdoptGlobals()
{
    m_question = QuestionDialog::ask(this,
                                     {QStringLiteral("adoptGlobalsQuestion"), L10n::rules_adopt_globals(entityName()),
                                      L10n::rules_adopt_explainer(), L10n::rules_adopt_confirm(), false, {}},
                                     [this] { adoptGlobals(); });
}

void LearnedRulesPane::deletePending()
{
    if (!m_pendingDelete)
        return;
    // Takes the row out and empties m_pendingDelete before the service is called, so a second call
    // finds nothing to delete.
    const LearnedRuleRow row = *std::exchange(m_pendingDelete, std::nullopt);
    // A rulesChanged sent during the call is ignored by the handler in the constructor. The
    // reload() below takes its place, so the list is up to date when this method returns and not
    // only after a queued call.
    m_changingRules = true;
    // The key alone could name several rows; entity and direction pick the one that was asked
    // about.
    rulesService().deleteRule(row.merchantKey, row.entityId, row.direction);
    m_changingRules = false;
    reload();
}

void LearnedRulesPane::deleteUnused()
{
    // Every loaded unused rule, whatever the filters and the search show.
    const QList<LearnedRuleRow> rules = m_rules;
    m_changingRules = true;
    // Runs over the copy, so the loop stays valid even if m_rules were replaced during a service
    // call.
    for (const LearnedRuleRow &row : rules) {
        if (row.usageCount == 0)
            rulesService().deleteRule(row.merchantKey, row.entityId, row.direction);
    }
    // Cleared only after the loop, so the whole batch ends in one reload(), however many rules
    // were deleted.
    m_changingRules = false;
    reload();
}

void LearnedRulesPane::adoptGlobals()
{
    // The scope is read anew when the answer comes, so the checks below apply to the very entity
    // that receives the rules.
    const std::optional<QUuid> entity = m_scope.entityId();
    // Not for the unassigned selection, nor for an entity that is gone.
    if (!entity || *entity == FinancialEntityStore::unassignedID() || !m_store.financialEntityStore().entity(entity))
        return;
    m_changingRules = true;
    rulesService().adoptGlobalRules(*entity);
    m_changingRules = false;
    reload();
}

// On its own line the button spans the four columns of row 1, aligned right; otherwise it sits in
// row 0 behind the stretching column. The constructor calls this before the button is in the grid,
// where removeWidget() has nothing to do. The flag must be kept in step, as resizeEvent() compares
// against it.
void LearnedRulesPane::placeDeleteUnused(bool ownLine)
{
    m_filterLayout->removeWidget(m_deleteUnused);
    if (ownLine)
        m_filterLayout->addWidget(m_deleteUnused, 1, 0, 1, 4, Qt::AlignRight);
    else
        m_filterLayout->addWidget(m_deleteUnused, 0, 3);
    m_deleteUnusedOnOwnLine = ownLine;
}

void LearnedRulesPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Long texts (Dutch, French) do not fit beside the two pickers in a narrow pane: the
    // button then takes a line of its own rather than being cut.
    const int needed = 16 + m_usagePicker->sizeHint().width() + m_scopePicker->sizeHint().width()
                       + m_deleteUnused->sizeHint().width() + 3 * qMax(6, m_filterLayout->horizontalSpacing()) + 16;
    // The sum holds both side margins and three gaps of at least 6, a floor that also covers a
    // spacing reported as negative. With pickers of 180 and 220, a button of 150 and gaps of 6 it
    // is 16 + 180 + 220 + 150 + 18 + 16 = 600: a pane 599 wide moves the button down, one of 600
    // keeps it beside the pickers.
    const bool ownLine = event->size().width() < needed;
    // The button moves only when the answer flips, which spares the grid a new layout on every
    // step of a resize.
    if (ownLine != m_deleteUnusedOnOwnLine)
        placeDeleteUnused(ownLine);
}
