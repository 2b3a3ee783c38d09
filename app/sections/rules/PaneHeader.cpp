#include "sections/rules/PaneHeader.h"

#include "widgets/MacTextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

PaneHeader::PaneHeader(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paneHeader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 10);
    layout->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("paneTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(MacTextStyle::font(MacTextStyle::Style::title3, font(), QFont::Bold));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("paneSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    MacTextStyle::makeCaption(m_subtitle);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    m_subtitle->setVisible(subtitle.has_value());
    if (subtitle)
        m_subtitle->setText(*subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaneHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(true);
}

QString PaneHeader::title() const
{
    return m_title->text();
}

QString PaneHeader::subtitle() const
{
    return m_subtitle->isVisible() || !m_subtitle->isHidden() ? m_subtitle->text() : QString();
}
