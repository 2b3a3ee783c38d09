#pragma once

#include "model/AnyCategory.h"
#include "model/CustomCategory.h"
#include "model/TransactionSubcategory.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;

// The one category chooser: a window-modal sheet with a search field over the custom
// categories, the 36 built-in ones and their subcategories ("kids" never). A pick emits
// picked() and closes the sheet; cancel and Escape close it without a pick. The search
// trims spaces and tabs, lower-cases, and looks for the text in the shown names only; a
// category whose own name matches keeps all its subcategories. GUI thread.
class MacCategoryPicker : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 420;
    static constexpr int listHeight = 360;
    static constexpr int unavailableHeight = 240;

    // `selection` is the category now assigned; its row carries the checkmark.
    MacCategoryPicker(const QList<CustomCategory> &customCategories, const std::optional<AnyCategory> &selection,
                      QWidget *parent = nullptr);

    // Opens the sheet beside what it was asked from: `area` of `anchor` (all of it when
    // empty), in the anchor's coordinates.
    void openBeside(QWidget *anchor, const QRect &area = {});
    // Where a sheet of `size` goes beside `anchor` (screen coordinates): left of it, else
    // right of it, else below it, top edges level, kept inside `screen`.
    static QPoint besidePosition(const QRect &anchor, const QSize &size, const QRect &screen);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QListWidget *list() const { return m_list; }
    // The list, or the search-unavailable view when nothing matches.
    QWidget *results() const;
    // What the rows now listed stand for, top to bottom ("custom_categories" header
    // left out): "custom:<id>", a category's raw value, or "raw/subcategory".
    QStringList listedRows() const;
    // The rows that carry the checkmark, as listedRows() writes them.
    QStringList checkedRows() const;
    // Picks the listed row that stands for `row` (as listedRows() writes it).
    bool pick(const QString &row);

Q_SIGNALS:
    void picked(const AnyCategory &category, const std::optional<TransactionSubcategory> &subcategory);

protected:
    // The search field hands Down and Return to the list: Down moves into it, Return
    // picks its current row (the first the search matches when none is current).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void choose(QListWidgetItem *item);
    // The first row that can be picked (no header) and that the search matches itself,
    // from `from` on; else the first that can be picked.
    QListWidgetItem *firstPickable(int from = 0) const;

    QList<CustomCategory> m_customCategories;
    std::optional<AnyCategory> m_selection;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QStackedWidget *m_results;
    QListWidget *m_list;
    QWidget *m_unavailable;
};
