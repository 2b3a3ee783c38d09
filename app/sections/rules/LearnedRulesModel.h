#pragma once

#include "sections/rules/LearnedRuleRow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <vector>

// The rows the rules pane shows: positions into its loaded list, drawn lazily, so a
// search keystroke over many rules only rebuilds the positions. GUI thread.
class LearnedRulesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // `rules` must outlive the model or the next call.
    void show(const QList<LearnedRuleRow> *rules, std::vector<int> shown, bool globalBadges);
    const LearnedRuleRow &row(int position) const { return (*m_rules)[m_shown[size_t(position)]]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const QList<LearnedRuleRow> *m_rules = nullptr;
    std::vector<int> m_shown;
    bool m_globalBadges = false;
    mutable QHash<int, QString> m_categoryNames;
};
