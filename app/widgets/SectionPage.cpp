#include "widgets/SectionPage.h"

#include "widgets/MacEmptyState.h"
#include "widgets/WheelGuard.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace SectionPage {

QScrollArea *addScroll(QWidget *section, QWidget *content)
{
    section->setAutoFillBackground(true);
    section->setBackgroundRole(QPalette::Window);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(section);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to its content, never to the frame
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The section's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    WheelGuard::protect(scroll);
    outer->addWidget(scroll);
    return scroll;
}

QWidget *emptyPage(QWidget *empty, int minimumHeight)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    empty->setMinimumHeight(minimumHeight);
    layout->addWidget(empty);
    layout->addStretch(1);
    return page;
}

void fitToCurrentPage(QStackedWidget *stack)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred,
                            page == stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    stack->adjustSize();
}

} // namespace SectionPage
