#pragma once

#include "import/AdaptiveCSVParser.h"
#include "import/DetectedColumn.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// Says, column by column, what a CSV statement of unknown layout holds: each detected
// column with its title, a few samples and a role picker, starting from the roles
// detection proposed. Until a date and an amount are mapped a warning shows and the
// commit button is off. Commit emits confirmed() with one entry per column (ignore
// included) and leaves the view as it is; cancel emits cancelled(). Embedded in the
// import sheet. GUI thread.
class MacColumnMappingSheet : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 660;
    static constexpr int listMaximumHeight = 360;
    static constexpr int pickerWidth = 200;

    // `sampleRows`: the first data rows of the file, fields in column order.
    MacColumnMappingSheet(const QList<DetectedColumn> &columns, const QList<QStringList> &sampleRows,
                          QWidget *parent = nullptr);

    // The samples a column shows: its non-blank fields of the sample rows (trimmed of
    // spaces and tabs), else its first three detected sample values.
    static QStringList samples(const DetectedColumn &column, const QList<QStringList> &sampleRows);
    // The samples as the row shows them.
    static QString sampleLine(const QStringList &samples);
    // The header, or "Column n" (n counted from 1) for an empty one.
    static QString title(const DetectedColumn &column);

    const ColumnMapping &mapping() const { return m_mapping; }
    // A date column, and an amount column or both a debit and a credit column.
    bool hasRequiredRoles() const;
    // The role picker of the column with this id; null for an unknown id.
    QComboBox *picker(int columnId) const;
    QLabel *warning() const { return m_warning; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QList<QLabel *> titleLabels() const { return m_titles; }
    QList<QLabel *> sampleLabels() const { return m_samples; }

Q_SIGNALS:
    void confirmed(const ColumnMapping &mapping);
    void cancelled();

private:
    void refresh();

    ColumnMapping m_mapping;
    QList<QComboBox *> m_pickers;
    QList<int> m_pickerIds;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_samples;
    QWidget *m_warningRow = nullptr;
    QLabel *m_warning;
    QPushButton *m_cancel;
    QPushButton *m_commit;
};
