#pragma once

#include "sections/rules/LearnedRuleRow.h"
#include "sections/rules/QueuedCall.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class LearnedRulesModel;
class LearnedRulesService;
class MacScope;
class PaneHeader;
class PaneRowDelegate;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;

class QPushButton;
class QStackedWidget;
class SegmentedPicker;
class TransactionStore;

// The learned categorisation rules of the scope's entity and the global ones: filtered
// by use and by owner, searched by merchant key, deleted one by one or all unused at
// once, and the global rules handed to the selected entity. Reloads after every store
// change, entity change and change of the rules. Store and scope must outlive the
// pane. GUI thread.
class LearnedRulesPane : public QWidget
{
    Q_OBJECT

public:
    enum class UsageFilter { all, used, unused };
    enum class ScopeFilter { all, thisEntity, global };

    LearnedRulesPane(TransactionStore &store, MacScope &scope, QWidget *parent = nullptr);

    // Every rule of the scope's entity and every global one, most used first.
    const QList<LearnedRuleRow> &rules() const { return m_rules; }
    // The rules the list shows.
    QList<LearnedRuleRow> filteredRules() const;
    int globalRuleCount() const;
    int unusedRuleCount() const;
    const std::optional<LearnedRuleRow> &pendingDelete() const { return m_pendingDelete; }

    void setUsageFilter(UsageFilter filter);
    void setScopeFilter(ScopeFilter filter);
    void setSearch(const QString &text);
    void reload();

    // The buttons: each asks first.
    void askToDelete(const LearnedRuleRow &row);
    void askToDeleteUnused();
    void askToAdoptGlobals();
    // The question open now, if any.
    QMessageBox *openQuestion() const { return m_question.data(); }

    // Whether the adoption banner is shown (its entity exists and global rules are loaded).
    bool isBannerShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeDeleteUnused(bool ownLine);
    void refilter();
    void refreshChrome();
    std::vector<int> shownPositions() const;
    void deletePending();
    void deleteUnused();
    void adoptGlobals();
    QString entityName() const;
    LearnedRulesService &rulesService() const;

    TransactionStore &m_store;
    MacScope &m_scope;
    QList<LearnedRuleRow> m_rules;
    std::optional<LearnedRuleRow> m_pendingDelete;
    QString m_search;
    UsageFilter m_usageFilter = UsageFilter::all;
    ScopeFilter m_scopeFilter = ScopeFilter::all;
    QueuedCall m_reload;
    bool m_changingRules = false;

    PaneHeader *m_header;
    QWidget *m_filterRow;
    QGridLayout *m_filterLayout;
    bool m_deleteUnusedOnOwnLine = false;
    SegmentedPicker *m_usagePicker;
    SegmentedPicker *m_scopePicker;
    QPushButton *m_deleteUnused;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QPushButton *m_adoptButton;
    QStackedWidget *m_content;
    QWidget *m_empty;
    QWidget *m_listPage;
    QLineEdit *m_searchField;
    QListView *m_list;
    LearnedRulesModel *m_model;
    PaneRowDelegate *m_delegate;
    QPointer<QMessageBox> m_question;
};
