#pragma once

#include "shell/MacSection.h"

#include <QWidget>

#include <functional>
#include <memory>

class FinancialEntity;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window's sidebar: the program's name, the entity set-up button when it is needed,
// then the sections under their four headings, without those the selected entity's kind
// hides. GUI thread.
class MacSidebar : public QWidget
{
    Q_OBJECT

public:
    explicit MacSidebar(QWidget *parent = nullptr);

    // Rebuilds the rows for the entity and titles (the emergency-fund title follows the
    // entity's kind); keeps the current section selected.
    void setRows(const std::shared_ptr<FinancialEntity> &entity, const std::function<QString(MacSection)> &title);
    void setCurrentSection(MacSection section);
    void setOnboardingVisible(bool visible);

    // The sections listed, in order.
    QList<MacSection> sections() const;
    QTreeWidget *list() const { return m_list; }
    QPushButton *onboardingButton() const { return m_onboarding; }
    // Clicks a section's row, as the user does.
    bool click(MacSection section);

Q_SIGNALS:
    void sectionChosen(MacSection section);
    void onboardingRequested();

private:
    QTreeWidgetItem *itemOf(MacSection section) const;

    QPushButton *m_onboarding;
    QTreeWidget *m_list;
    MacSection m_current = MacSection::journal;
};
