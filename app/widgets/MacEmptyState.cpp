#include "widgets/MacEmptyState.h"

#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Asks for its one-line width up to its maximum, so that the layout centres it at that
// width (or at the room there is) and wraps it only beyond.
class DetailLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const int natural = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2;
        const int width = qMin(maximumWidth(), qMax(natural, 1));
        return {width, heightForWidth(width)};
    }
    // The layout asks with its own width; the text wraps at the label's.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(qMin(width, maximumWidth())); }
};

} // namespace

MacEmptyState::MacEmptyState(const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_icon(new QLabel(this)), m_title(new QLabel(title, this)),
      m_detail(new DetailLabel(detail, this))
{
    setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addStretch(1);

    m_icon->setObjectName(QStringLiteral("emptyStateSymbol"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFixedSize(symbolSize, symbolSize);
    drawSymbol();
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    MacTextStyle::apply(m_title, MacTextStyle::Style::callout, QFont::Medium);
    // An empty title keeps its line, so the group does not jump when a text arrives.
    m_title->setMinimumHeight(m_title->fontMetrics().height());
    layout->addWidget(m_title);

    m_detail->setObjectName(QStringLiteral("emptyStateDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setMaximumWidth(detailWidth);
    MacTextStyle::apply(m_detail, MacTextStyle::Style::caption);
    MacTextStyle::setColour(m_detail, MacTextStyle::secondary(this));
    m_detail->setMinimumHeight(m_detail->fontMetrics().height());
    layout->addWidget(m_detail, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString MacEmptyState::title() const
{
    return m_title->text();
}

QString MacEmptyState::detail() const
{
    return m_detail->text();
}

void MacEmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        drawSymbol();
        MacTextStyle::setColour(m_detail, MacTextStyle::secondary(this));
    }
}

void MacEmptyState::drawSymbol()
{
    QPixmap pixmap = SymbolIcons::tinted(m_symbol, qRound(symbolSize * devicePixelRatioF()), MacTextStyle::tertiary(this));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    m_icon->setPixmap(pixmap);
}
