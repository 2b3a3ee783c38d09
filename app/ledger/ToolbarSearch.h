#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MacScope;
class QWidget;

// A section's search field in the window's toolbar, bound both ways to the scope's
// search text (written as typed); Ctrl+F anywhere in the window focuses it. `onFocus`
// runs each time the field gains the focus (the transaction lists fold their texts for
// searching then). Without a toolbar the field stays hidden. The field goes with this
// object, which goes with `owner`. GUI thread; the scope must outlive it.
class ToolbarSearch : public QObject
{
    Q_OBJECT

public:
    ToolbarSearch(MacScope &scope, QWidget *owner, const QString &objectName,
                  const std::function<void(QWidget *)> &setToolbarWidget, std::function<void()> onFocus);
    ~ToolbarSearch() override;

    QLineEdit *field() const { return m_field.data(); }
    bool hasFocus() const { return m_field && m_field->hasFocus(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacScope &m_scope;
    QPointer<QLineEdit> m_field;
    const QObject *m_fieldObject = nullptr;  // the same field, only for comparing
    std::function<void()> m_onFocus;
};
