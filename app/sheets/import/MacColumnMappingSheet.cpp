/*
 * Builds a form from the detected columns and keeps one map, m_mapping, in step with it. The
 * constructor fills the map with the proposed roles, then lays out a row per column whose picker
 * writes back into the map on a change and calls refresh(). refresh() asks hasRequiredRoles() and
 * from its answer switches the warning and the commit button together. The pickers, their column
 * ids and the labels sit in parallel lists filled in the same loop, which picker() relies on. The
 * sample and title texts come from static helpers that need no widget.
 */
#include "sheets/import/MacColumnMappingSheet.h"

#include "core/DisplaySafeText.h"
#include "localization/L10n.h"
#include "model/ColumnRole.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

// Reads both lists during construction and keeps no reference to them: what later code needs is
// copied into m_mapping, the labels and the captured ids. The child widgets made in the
// initialiser list get their names, texts and places in a layout further down.
MacColumnMappingSheet::MacColumnMappingSheet(const QList<DetectedColumn> &columns,
                                             const QList<QStringList> &sampleRows, QWidget *parent)
    : QWidget(parent)
    , m_warning(new QLabel(this))
    , m_cancel(new QPushButton(L10n::cancel(), this))
    , m_commit(new QPushButton(L10n::mac_import_commit(), this))
{
    Q_ASSERT(QThread::currentThread() == thread());
    setObjectName(QStringLiteral("columnMappingSheet"));
    setFixedWidth(sheetWidth);
    // The map is complete before the first picker exists, since each picker takes its starting
    // role from it. A column the user leaves alone therefore still has an entry in what
    // confirmed() carries.
    for (const DetectedColumn &column : columns)
        m_mapping.insert(column.id, column.assignedRole);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *heading = new QWidget(this);
    auto *headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(20, 20, 20, 20);
    headingLayout->setSpacing(4);
    auto *title = new QLabel(L10n::column_mapping_title(), heading);
    title->setObjectName(QStringLiteral("columnMappingTitle"));
    title->setFont(ViewText::scaled(font(), 1.4, QFont::Bold));
    auto *hint = new QLabel(L10n::mac_column_mapping_hint(), heading);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    headingLayout->addWidget(title);
    headingLayout->addWidget(hint);
    layout->addWidget(heading);
    layout->addWidget(ViewText::divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("columnList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    WheelGuard::protect(scroll);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    QFont sampleFont = ViewText::scaled(font(), 0.85, QFont::Normal);
    sampleFont.setStyleHint(QFont::Monospace);
    const QFont titleFont = ViewText::scaled(font(), 1.0, QFont::Medium);
    for (const DetectedColumn &column : columns) {
        auto *row = new QWidget(list);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(20, 10, 20, 10);
        rowLayout->setSpacing(16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *name = new QLabel(MacColumnMappingSheet::title(column), row);
        name->setFont(titleFont);
        name->setObjectName(QStringLiteral("columnTitle"));
        const QString line = sampleLine(samples(column, sampleRows));
        auto *sample = new QLabel(row);
        sample->setObjectName(QStringLiteral("columnSamples"));
        sample->setFont(sampleFont);
        sample->setForegroundRole(QPalette::PlaceholderText);
        sample->setProperty("fullText", line);
        // One line: the rest is cut with an ellipsis.
        const int room = sheetWidth - 40 - 16 - pickerWidth;
        // The room is 660 less 40 for the row's side margins, 16 for its spacing and 200 for the
        // picker, so 404 pixels. The label then holds the cut text, which is why the whole line is
        // also kept in the property and the tooltip.
        sample->setText(QFontMetrics(sampleFont).elidedText(line, Qt::ElideRight, room));
        sample->setToolTip(line);
        texts->addWidget(name);
        texts->addWidget(sample);
        rowLayout->addLayout(texts, 1);

        auto *picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("rolePicker"));
        picker->setFixedWidth(pickerWidth);
        for (ColumnRole role : allCases<ColumnRole>())
            picker->addItem(displayName(role), int(role));
        picker->setCurrentIndex(picker->findData(int(m_mapping.value(column.id, ColumnRole::ignore))));
        // Copied out because the lambda runs long after the loop, when the reference to the column
        // is no longer valid. The index was set before the connection, so this first choice does
        // not reach refresh() while m_warningRow is still null.
        const int id = column.id;
        connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, id] {
            m_mapping.insert(id, ColumnRole(picker->currentData().toInt()));
            refresh();
        });
        rowLayout->addWidget(picker, 0, Qt::AlignTop);
        // These four lists grow together, one entry per row. picker() finds a position in
        // m_pickerIds and uses it in m_pickers, so an append left out here would shift the
        // answers.
        m_pickers.append(picker);
        m_pickerIds.append(id);
        m_titles.append(name);
        m_samples.append(sample);
        listLayout->addWidget(row);
        listLayout->addWidget(ViewText::divider(list));
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // Together the two limits fix the height by content: rows needing 200 pixels give a minimum of
    // 200, rows needing 900 give 360 and the rest scrolls.
    scroll->setMaximumHeight(listMaximumHeight);
    // The list is as high as its rows, up to the cap.
    scroll->setMinimumHeight(qMin(listMaximumHeight, list->sizeHint().height()));
    layout->addWidget(scroll, 1);
    layout->addWidget(ViewText::divider(this));

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 20, 20, 20);
    m_warning->setObjectName(QStringLiteral("columnMappingMissing"));
    auto *warningRow = new QWidget(footer);
    auto *warningLayout = new QHBoxLayout(warningRow);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(4);
    auto *warningIcon = new QLabel(warningRow);
    warningIcon->setPixmap(SymbolIcons::icon(u"exclamationmark.triangle.fill").pixmap(14, 14));
    m_warning->setText(L10n::mac_column_mapping_missing());
    m_warning->setFont(ViewText::scaled(font(), 0.85, QFont::Normal));
    m_warning->setWordWrap(true);
    QPalette orange = m_warning->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
    m_warning->setPalette(orange);
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    warningLayout->addWidget(m_warning, 1);
    footerLayout->addWidget(warningRow, 1);
    footerLayout->addStretch(0);
    m_cancel->setObjectName(QStringLiteral("columnMappingCancel"));
    m_cancel->setAutoDefault(false);
    m_commit->setObjectName(QStringLiteral("columnMappingCommit"));
    m_commit->setAutoDefault(false);
    m_commit->setDefault(true);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_commit);
    layout->addWidget(footer);
    // The row is kept, not just its text, so that refresh() hides the icon along with the words.
    // It has to be set before the refresh() at the end of the constructor, which dereferences it.
    m_warningRow = warningRow;

    connect(m_cancel, &QPushButton::clicked, this, &MacColumnMappingSheet::cancelled);
    // The roles are checked again at the click, so confirmed() goes out only with a mapping that
    // hasRequiredRoles() accepts, whatever state the button is in.
    connect(m_commit, &QPushButton::clicked, this, [this] {
        if (hasRequiredRoles())
            Q_EMIT confirmed(m_mapping);
    });
    refresh();
}

// The column's id doubles as its index in a row. With id 2, a row of two fields is passed over and
// a field of blanks adds nothing, so the result can be shorter than the number of sample rows.
QStringList MacColumnMappingSheet::samples(const DetectedColumn &column, const QList<QStringList> &sampleRows)
{
    QStringList kept;
    for (const QStringList &row : sampleRows) {
        if (column.id < 0 || column.id >= row.size())
            continue;
        const QStringView value = ViewText::trimSpacesAndTabs(row.at(column.id));
        if (!value.isEmpty())
            kept.append(value.toString());
    }
    if (!kept.isEmpty())
        return kept;
    // Reached when no sample row gave a value. A list of fewer than three is returned as it is,
    // and an empty one leaves the row without samples.
    return column.sampleValues.mid(0, 3);
}

// The samples are joined first and made displayable as one string, so that text from the file is
// treated before it reaches a label or a tooltip.
QString MacColumnMappingSheet::sampleLine(const QStringList &samples)
{
    return displaySafe(samples.join(QStringLiteral("   \u00B7   ")));
}

// Ids count from 0, so a headerless column with id 0 is shown as number 1.
QString MacColumnMappingSheet::title(const DetectedColumn &column)
{
    if (!column.header.isEmpty())
        return displaySafe(column.header);
    return L10n::mac_column_unnamed(column.id + 1);
}

// Looks at the roles alone, not at which column holds them, and accepts a role given twice. Date
// with debit is refused; date with debit and credit passes, as does date with amount.
bool MacColumnMappingSheet::hasRequiredRoles() const
{
    bool date = false;
    bool amount = false;
    bool debit = false;
    bool credit = false;
    for (ColumnRole role : m_mapping) {
        date = date || role == ColumnRole::date;
        amount = amount || role == ColumnRole::amount;
        debit = debit || role == ColumnRole::debit;
        credit = credit || role == ColumnRole::credit;
    }
    // A debit and a credit column stand for a signed amount.
    return date && (amount || (debit && credit));
}

QComboBox *MacColumnMappingSheet::picker(int columnId) const
{
    const qsizetype at = m_pickerIds.indexOf(columnId);
    return at < 0 ? nullptr : m_pickers.at(at);
}

// Called at the end of construction and after each picker change. Warning and button take the same
// answer, so one cannot contradict the other.
void MacColumnMappingSheet::refresh()
{
    const bool ready = hasRequiredRoles();
    m_warningRow->setVisible(!ready);
    m_commit->setEnabled(ready);
}
