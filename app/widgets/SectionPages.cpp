#include "widgets/SectionPages.h"

#include "widgets/MacEmptyState.h"
#include "widgets/SectionPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

SectionPages::SectionPages(QWidget *section) : QStackedWidget(nullptr), m_scroll(nullptr)
{
    Q_ASSERT(!section->layout());
    m_scroll = SectionPage::addScroll(section, this);
}

int SectionPages::addEmptyPage(MacEmptyState *empty, int minimumHeight)
{
    return addWidget(SectionPage::emptyPage(empty, minimumHeight));
}

void SectionPages::replaceEmptyState(int index, MacEmptyState *empty)
{
    auto *layout = static_cast<QVBoxLayout *>(widget(index)->layout());
    QWidget *old = layout->itemAt(0)->widget();
    empty->setMinimumHeight(old->minimumHeight());
    delete old;
    layout->insertWidget(0, empty);
}
