#pragma once

#include "model/ErasableDataKind.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TransactionStore;

// Erases the kinds of data the user picks, after a confirmation, in one store transaction.
// Only kinds that hold records are offered, and only the kinds ticked go: the entities,
// their transfers and the remembered entities go with them only when all seven are ticked
// (the store's full wipe), which the confirmation then says. A failed erase is shown and
// the sheet stays (nothing was erased). The counts are read once, when the sheet opens.
// GUI thread; the store must outlive it.
class MacEraseDataSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 620;

    explicit MacEraseDataSheet(TransactionStore &store, QWidget *parent = nullptr);

    QList<ErasableDataKind> availableKinds() const;
    const QSet<ErasableDataKind> &selection() const { return m_selection; }
    void setSelected(ErasableDataKind kind, bool selected);
    void toggleSelectAll();
    qint64 selectedRecordCount() const;
    // The kinds handed to the store: exactly the ones ticked.
    QSet<ErasableDataKind> kindsToErase() const { return m_selection; }
    QString confirmationMessage() const;
    // The warning under a kind's row, empty when none shows.
    QString warningText(ErasableDataKind kind) const;

    QAbstractButton *selectAllButton() const;
    QAbstractButton *eraseButton() const;
    QCheckBox *toggle(ErasableDataKind kind) const { return m_toggles.value(kind); }

    // Opens the confirmation; its action erases.
    void confirm();
    // Erases the chosen kinds and closes; on a failure shows it and stays.
    bool eraseNow();

Q_SIGNALS:
    void eraseFailed(const QString &text);

private:
    void refresh();

    TransactionStore &m_store;
    QHash<ErasableDataKind, qint64> m_counts;
    QSet<ErasableDataKind> m_selection;
    QHash<ErasableDataKind, QCheckBox *> m_toggles;
    QHash<ErasableDataKind, QLabel *> m_warnings;
    QPushButton *m_selectAll;
    QPushButton *m_erase;
};
