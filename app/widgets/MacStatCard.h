#pragma once

#include "widgets/MacCard.h"

#include <QColor>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class FittedText;

// A card with one headline figure: a symbol badge, the title, the value (one line,
// shrinking to 60 % before it truncates), the comparison text and, when a change is
// known, its whole percentage with an up or down arrow, green when it is good news,
// orange otherwise. Every text arrives formatted; the card only lays them out. One
// accessible element with the spoken label below. GUI thread.
//
//   auto *card = new MacStatCard({.title = L10n::…, .value = MoneyText::euroFormatted(x),
//                                 .delta = 0.12, .comparison = …, .symbol = "arrow.down.circle.fill",
//                                 .tint = AppTheme::income(), .higherIsBetter = true});
class MacStatCard : public MacCard
{
    Q_OBJECT

public:
    struct Content
    {
        QString title{};
        QString value{};
        // Relative change as a ratio (0.12: 12 % up); none when no change can be given.
        std::optional<double> delta{};
        // What the change is measured against; may be empty.
        QString comparison{};
        QString symbol{};
        QColor tint{};
        // A rise is good news (income); false: a fall is (spending).
        bool higherIsBetter = true;
        // The period or scope of the figure; spoken only.
        std::optional<QString> scopeLabel{};
    };

    explicit MacStatCard(const Content &content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    void setContent(const Content &content);
    void setScopeLabel(const std::optional<QString> &scopeLabel);

    // Good news: a rise (or no change) where higher is better, a fall where it is not.
    static bool isGoodChange(double delta, bool higherIsBetter);
    // "arrow.up.right" for delta ≥ 0, else "arrow.down.right".
    static QString changeSymbol(double delta);
    // The whole percentage of |delta| in the texts' language.
    static QString changeText(double delta);
    // "title[, scope]: value[. comparison[ +percent]]": stops after the value when the
    // comparison is empty; the percentage of delta itself, a plus only above zero.
    static QString spokenLabel(const Content &content);

private:
    void refresh();

    Content m_content;
    QLabel *m_badge;
    QLabel *m_title;
    FittedText *m_value;
    QLabel *m_comparison;
    QWidget *m_change;
    QHBoxLayout *m_noteRow = nullptr;  // the note, the change, a spacer
    QLabel *m_changeIcon;
    QLabel *m_changeText;
};
