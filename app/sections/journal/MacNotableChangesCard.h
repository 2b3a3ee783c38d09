#pragma once

#include "analysis/CategorySpending.h"
#include "widgets/MacCard.h"

#include <QList>

class QLabel;
class QVBoxLayout;

// The journal's card of the spending categories that moved most against the month
// before: up to three rows, more spent (warning colour) or less (positive), or a line
// saying nothing stands out. Display only. GUI thread.
class MacNotableChangesCard : public MacCard
{
    Q_OBJECT

public:
    explicit MacNotableChangesCard(QWidget *parent = nullptr);

    // Changes as CategorySpending::changes gives them.
    void setChanges(const QList<CategorySpending::Amount> &changes);
    const QList<CategorySpending::Amount> &changes() const { return m_changes; }
    // The texts of each row: name, "more/less spent", amount.
    QStringList rowTexts(qsizetype row) const;
    bool showsNothingNotable() const;

private:
    QVBoxLayout *m_rows;
    QLabel *m_empty;
    QList<CategorySpending::Amount> m_changes;
    QList<QWidget *> m_rowWidgets;
};
