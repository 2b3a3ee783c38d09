#pragma once

#include "model/CustomCategory.h"

#include <QAbstractListModel>
#include <QList>

// The custom categories the pane lists, each with the number of transactions filed
// under it as counted at the last reload. GUI thread.
class CustomCategoriesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    struct Row
    {
        CustomCategory category;
        qint64 count = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_rows;
};
