#include "widgets/SectionPages.h"

#include "widgets/MacEmptyState.h"

#include <QScrollArea>
#include <QVBoxLayout>

SectionPages::SectionPages(QWidget *section) : QStackedWidget(nullptr), m_scroll(new QScrollArea(section))
{
    Q_ASSERT(!section->layout());
    section->setAutoFillBackground(true);
    section->setBackgroundRole(QPalette::Window);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    setAutoFillBackground(false);
    m_scroll->setWidget(this);
}

int SectionPages::addEmptyPage(MacEmptyState *empty, int minimumHeight)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    empty->setMinimumHeight(minimumHeight);
    layout->addWidget(empty);
    layout->addStretch(1);
    return addWidget(page);
}

void SectionPages::replaceEmptyState(int index, MacEmptyState *empty)
{
    auto *layout = static_cast<QVBoxLayout *>(widget(index)->layout());
    QWidget *old = layout->itemAt(0)->widget();
    empty->setMinimumHeight(old->minimumHeight());
    delete old;
    layout->insertWidget(0, empty);
}
