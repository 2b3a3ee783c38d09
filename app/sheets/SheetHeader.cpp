/*
 * Lays out the top of a sheet once, in the constructor: a tinted symbol beside the title, the
 * subtitle beneath the title, and a divider under the row. The labels belong to the header as
 * their Qt parent and carry object names by which they can be found.
 */
#include "sheets/SheetHeader.h"

#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

SheetHeader::SheetHeader(QStringView symbol, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("sheetHeader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("sheetSymbol"));
    icon->setPixmap(SymbolIcons::tinted(symbol, symbolSize, AppTheme::gradientStart()));
    // A pixmap does not tell which symbol it shows, so the name is kept as a property.
    icon->setProperty("symbolName", symbol.toString());
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setFont(ViewText::scaled(font(), 1.1, QFont::DemiBold));
    titles->addWidget(heading);
    // Without a subtitle no label is made, so no empty line adds to the height.
    if (!subtitle.isEmpty()) {
        auto *line = new QLabel(subtitle, this);
        line->setObjectName(QStringLiteral("sheetSubtitle"));
        line->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
        line->setForegroundRole(QPalette::PlaceholderText);
        titles->addWidget(line);
    }
    row->addLayout(titles, 1);
    layout->addLayout(row);
    layout->addWidget(ViewText::divider(this));
}
