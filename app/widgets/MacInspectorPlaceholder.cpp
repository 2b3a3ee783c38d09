/*
 * Builds a static column of an icon, a title and a wrapping hint, centred by equal stretches above
 * and below.
 */
#include "widgets/MacInspectorPlaceholder.h"

#include "localization/L10n.h"
#include "widgets/SymbolIcons.h"

#include <QLabel>
#include <QVBoxLayout>

MacInspectorPlaceholder::MacInspectorPlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("inspectorPlaceholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(SymbolIcons::icon(u"sidebar.trailing").pixmap(28, 28));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(L10n::mac_no_selection(), this);
    title->setAlignment(Qt::AlignCenter);
    // Starts from the label's own font so that only the weight changes and the family and size
    // stay.
    QFont font = title->font();
    font.setWeight(QFont::Medium);
    title->setFont(font);
    auto *hint = new QLabel(L10n::mac_no_selection_hint(), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // A palette role instead of a fixed colour lets the hint follow later palette changes.
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addStretch(1);
}
