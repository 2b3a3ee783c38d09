/*
 * Lays out one figure as a card and fills it from a Content value. The constructor builds the
 * labels and rows once; refresh() then copies m_content into them, and setContent() replaces the
 * content and runs it again. The value is drawn by FittedText, which picks its font size at paint
 * time from the width the layout gave it. The spoken label is built from the same content, apart
 * from the visible labels.
 */
#include "widgets/MacStatCard.h"

#include "localization/L10n.h"
#include "scope/MacScope.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// One line of text that shrinks down to 60 % of its font to fit, then elides.
class FittedText : public QWidget
{
public:
    explicit FittedText(QWidget *parent) : QWidget(parent)
    {
        // The height stays that of the unshrunk font, so a value that shrinks does not change the
        // height of its line.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        m_text = text;
        // The size hint depends on the text, so the layout has to ask for it again; update() alone
        // would only repaint in the old space.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    void setColour(const QColor &colour)
    {
        m_colour = colour;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text), metrics.height()};
    }
    // A minimum width of zero lets the layout make this narrower than its text, which is what
    // brings the shrinking into play.
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

    // The font the text is drawn in at the current width.
    QFont fittedFont() const
    {
        QFont fitted = font();
        const int full = QFontMetrics(fitted).horizontalAdvance(m_text);
        // A font sized in pixels has a point size of -1; it is left unshrunk and the text is only
        // elided.
        if (full > width() && full > 0 && fitted.pointSizeF() > 0) {
            // Text 300 wide in 240 gives 0.8, so 20 pt becomes 16 pt; in 150 the ratio 0.5 is
            // raised to 0.6, giving 12 pt, and eliding cuts the rest.
            const double factor = qMax(0.6, double(width()) / full);
            fitted.setPointSizeF(fitted.pointSizeF() * factor);
        }
        return fitted;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFont fitted = fittedFont();
        painter.setFont(fitted);
        painter.setPen(m_colour);
        const QFontMetrics metrics(fitted);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_colour;
};

namespace {

constexpr int badgeSize = 34;
constexpr int badgeRadius = 9;

// Works in device pixels throughout: at a ratio of 2 the badge is 68 pixels, the glyph 40 and its
// offset (68 - 40) / 2 = 14.
QPixmap badgePixmap(const QString &symbol, const QColor &tint, qreal ratio)
{
    const int pixels = qRound(badgeSize * ratio);
    QPixmap out(pixels, pixels);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor back = tint;
    back.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, pixels, pixels), badgeRadius * ratio, badgeRadius * ratio);
    painter.fillPath(path, back);
    const int glyph = qRound(20 * ratio);
    const QPixmap icon = SymbolIcons::tinted(symbol, glyph, tint);
    painter.drawPixmap((pixels - glyph) / 2, (pixels - glyph) / 2, icon);
    painter.end();
    // Set only after painting, because a pixmap that already carries a ratio would have the
    // painter scale these device pixel coordinates once more.
    out.setDevicePixelRatio(ratio);
    return out;
}

} // namespace

// m_change is declared before its icon and text labels, so it already exists when they take it as
// their parent.
MacStatCard::MacStatCard(const Content &content, QWidget *parent)
    : MacCard(parent, MacCard::radius), m_content(content), m_badge(new QLabel(this)), m_title(new QLabel(this)),
      m_value(new FittedText(this)), m_comparison(new QLabel(this)), m_change(new QWidget(this)),
      m_changeIcon(new QLabel(m_change)), m_changeText(new QLabel(m_change))
{
    setObjectName(QStringLiteral("statCard"));
    // As tall as its wrapped lines need at the width it is given (a fixed height would be
    // the height of one line each).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    body()->addLayout(row);

    m_badge->setObjectName(QStringLiteral("statBadge"));
    m_badge->setFixedSize(badgeSize, badgeSize);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    row->addLayout(lines, 1);

    m_title->setObjectName(QStringLiteral("statTitle"));
    // Plain text keeps a title that contains markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    // The title and the line under the value wrap: a long one ("Nog verwachte terugkerende
    // uitgaven") would otherwise set the card's width, and a row of cards the section's.
    m_title->setWordWrap(true);
    MacTextStyle::apply(m_title, MacTextStyle::Style::subheadline);
    MacTextStyle::setColour(m_title, MacTextStyle::secondary(this));
    lines->addWidget(m_title);

    m_value->setObjectName(QStringLiteral("statValue"));
    m_value->setFont(MacTextStyle::font(MacTextStyle::Style::title2, font(), QFont::DemiBold));
    lines->addWidget(m_value);

    auto *third = new QHBoxLayout;
    third->setSpacing(6);
    lines->addLayout(third);
    m_comparison->setObjectName(QStringLiteral("statComparison"));
    m_comparison->setTextFormat(Qt::PlainText);
    m_comparison->setWordWrap(true);
    MacTextStyle::apply(m_comparison, MacTextStyle::Style::caption);
    MacTextStyle::setColour(m_comparison, MacTextStyle::secondary(this));
    third->addWidget(m_comparison);

    m_change->setObjectName(QStringLiteral("statChange"));
    auto *change = new QHBoxLayout(m_change);
    change->setContentsMargins(0, 0, 0, 0);
    change->setSpacing(2);
    m_changeIcon->setObjectName(QStringLiteral("statChangeIcon"));
    m_changeText->setObjectName(QStringLiteral("statChangeText"));
    MacTextStyle::apply(m_changeText, MacTextStyle::Style::caption, QFont::Bold);
    change->addWidget(m_changeIcon);
    change->addWidget(m_changeText);
    third->addWidget(m_change);
    third->addStretch(1);
    // refresh() addresses this row by index, 0 for the comparison and 2 for the spacer, so the
    // order of the adds above must stay. The pointer must also be set before the refresh() call
    // below.
    m_noteRow = third;
    // A card beside a taller one keeps its lines at the top.
    lines->addStretch(1);

    refresh();
}

void MacStatCard::setContent(const Content &content)
{
    m_content = content;
    refresh();
}

void MacStatCard::setScopeLabel(const std::optional<QString> &scopeLabel)
{
    m_content.scopeLabel = scopeLabel;
    // The scope is not drawn anywhere, so updating the accessible name is enough and no full
    // refresh is needed.
    setAccessibleName(spokenLabel(m_content));
}

bool MacStatCard::isGoodChange(double delta, bool higherIsBetter)
{
    // Zero counts as good only where higher is better: a delta of 0 for spending gives false,
    // while -0.05 gives true.
    return (higherIsBetter && delta >= 0) || (!higherIsBetter && delta < 0);
}

QString MacStatCard::changeSymbol(double delta)
{
    return delta >= 0 ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
}

QString MacStatCard::changeText(double delta)
{
    // The sign is dropped because the arrow beside the text already shows the direction.
    return macPercent(qAbs(delta));
}

QString MacStatCard::spokenLabel(const Content &content)
{
    QString label = content.title;
    if (content.scopeLabel)
        label += QStringLiteral(", ") + *content.scopeLabel;
    label = L10n::label_value(label, content.value);
    // Without a comparison the delta is left out too, as a percentage means little when nothing
    // says what it is measured against.
    if (content.comparison.isEmpty())
        return label;
    label += QStringLiteral(". ") + content.comparison;
    if (content.delta)
        label += QLatin1Char(' ') + (*content.delta > 0 ? QStringLiteral("+") : QString()) + macPercent(*content.delta);
    return label;
}

void MacStatCard::refresh()
{
    // A Content without a tint holds an invalid colour, so the theme's gradient start stands in
    // for both badge and value.
    const QColor tint = m_content.tint.isValid() ? m_content.tint : AppTheme::gradientStart();
    m_badge->setPixmap(badgePixmap(m_content.symbol, tint, devicePixelRatioF()));
    m_title->setText(m_content.title);
    m_value->setText(m_content.value);
    m_value->setColour(tint);
    // The tooltip carries the whole value for when the drawn text is elided.
    m_value->setToolTip(m_content.value);
    m_comparison->setText(m_content.comparison);
    m_comparison->setVisible(!m_content.comparison.isEmpty());
    m_change->setVisible(m_content.delta.has_value());
    // A note without a change beside it wraps across the card's whole width.
    m_noteRow->setStretch(0, m_content.delta ? 0 : 1);
    m_noteRow->setStretch(2, m_content.delta ? 1 : 0);
    if (m_content.delta) {
        const double delta = *m_content.delta;
        const QColor colour = isGoodChange(delta, m_content.higherIsBetter) ? AppTheme::income() : AppTheme::expense();
        // The arrow is sized to the height of the percentage's font, so it grows and shrinks with
        // the caption style.
        const int glyph = m_changeText->fontMetrics().height();
        m_changeIcon->setPixmap(SymbolIcons::tinted(changeSymbol(delta), glyph, colour));
        // The pixmap does not tell which symbol it was made from, so the name is kept as a
        // property.
        m_changeIcon->setProperty("symbol", changeSymbol(delta));
        m_changeText->setText(changeText(delta));
        MacTextStyle::setColour(m_changeText, colour);
    }
    setAccessibleName(spokenLabel(m_content));
}
