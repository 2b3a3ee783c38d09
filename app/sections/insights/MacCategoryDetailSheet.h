#pragma once

#include "core/Decimal.h"
#include "model/AnyCategory.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"
#include "sheets/MacCategoryPicker.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class TransactionStore;
class CategoryDetailModel;
class OtherCurrencyNote;

// The sheet of one category's spending in the window's scope: its total and count, the
// lines in a sortable table with multiple selection, and a button (and a context menu)
// that moves the selected lines to another category through the category picker. The
// lines come from `provider`, asked again after every change of the store, so moved
// lines leave the table and the sheet stays open. A refused change shows the store's
// failure and keeps the selection. Window-modal; GUI thread; the store must outlive it.
class MacCategoryDetailSheet : public QDialog
{
    Q_OBJECT

public:
    using Provider = std::function<QList<Transaction>()>;

    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 520;

    MacCategoryDetailSheet(TransactionStore &store, TransactionCategory category, const QDateTime &month,
                           Provider provider, QWidget *parent = nullptr);
    ~MacCategoryDetailSheet() override;

    TransactionCategory category() const { return m_category; }
    // Asks the provider again; the selection keeps the ids still listed.
    void reload();

    const QList<Transaction> &transactions() const;
    // The magnitudes of the listed amounts in the counted currency added up; the others
    // are listed in their own currency and left out, which a note under the total says.
    Decimal total() const;
    // EUR until told otherwise: the currency of the scope's entity.
    void setCountedCurrency(const QString &currencyCode);
    // The note's text while it shows; empty otherwise.
    QString currencyNoteText() const;
    QString totalText() const;
    QString countText() const;
    QString monthText() const;

    QTableView *table() const { return m_table; }
    QPushButton *bulkButton() const { return m_bulk; }
    QLabel *selectedLabel() const { return m_selected; }
    QSet<QUuid> selectedIds() const;
    void selectIds(const QSet<QUuid> &ids);
    // Ids of the listed rows, top to bottom.
    QList<QUuid> listedIds() const;

    // Opens the picker for the selected lines; it is shown until a pick or a cancel.
    // Beside `area` of `anchor` (the bulk button when none).
    MacCategoryPicker *openPicker(QWidget *anchor = nullptr, const QRect &area = {});
    MacCategoryPicker *picker() const { return m_picker; }
    // What a pick does: the selected lines into `category`; the selection empties once saved.
    bool applyPick(const AnyCategory &category, const std::optional<TransactionSubcategory> &subcategory);

private:
    void showContextMenu(const QPoint &position);
    void updateFooter();
    void updateHeader();

    TransactionStore &m_store;
    TransactionCategory m_category;
    QDateTime m_month;
    Provider m_provider;
    CategoryDetailModel *m_model;
    QTableView *m_table;
    QLabel *m_total;
    QLabel *m_count;
    QLabel *m_monthLabel;
    QPushButton *m_bulk;
    QLabel *m_selected;
    OtherCurrencyNote *m_currencyNote = nullptr;
    QString m_countedCurrency = QStringLiteral("EUR");
    QPointer<MacCategoryPicker> m_picker;
    QSet<QUuid> m_pickFor;
};
