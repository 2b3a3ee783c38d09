#pragma once

#include <QFlags>
#include <QList>
#include <QMetaObject>
#include <QWidget>

class MacScope;
class OtherCurrencyNote;
class QStackedWidget;
class TransactionStore;

// What every section of the window derives from. It holds the store (m_store) and the
// scope it is given (a section given none, such as the portfolio, has no scope; one that
// has a scope keeps its own reference for its reads), the stack of its pages (m_pages:
// the empty state's, the content's, …) and its other-currency note (m_currencyNote),
// both made and laid out by the section and owned by the widgets it puts them in.
//
// follow() connects the signals the section declares (the store's refresh, the scope's
// entity, account, month or filter change) to reload(), called directly on each of them;
// the section calls it where those connections belong among its own, and a section that
// coalesces or defers its work does so inside reload(). The connections end with the
// section's own part, before the widget is torn down. Store and scope must outlive the
// section. GUI thread.
class SectionView : public QWidget
{
    Q_OBJECT

public:
    enum class Follow {
        store = 0x1,    // TransactionStore::refreshTriggerChanged
        entity = 0x2,   // MacScope::entityIdChanged
        account = 0x4,  // MacScope::accountIdChanged
        month = 0x8,    // MacScope::monthChanged
        filter = 0x10,  // MacScope::filterChanged
    };
    Q_DECLARE_FLAGS(Follows, Follow)

    ~SectionView() override;

    // Brings the section in line with the store and the scope.
    virtual void reload() = 0;

    TransactionStore &store() const { return m_store; }
    // None for a section given no scope.
    MacScope *scope() const { return m_followedScope; }
    // Null while the section shows none.
    OtherCurrencyNote *currencyNote() const { return m_currencyNote; }

protected:
    SectionView(TransactionStore &store, MacScope &scope, QWidget *parent);
    SectionView(TransactionStore &store, QWidget *parent);

    // Connects the signals of `what` to reload(), in the order of Follow's values. The
    // scope's ones need a scope.
    void follow(Follows what);
    // Adds the page of the empty state `empty` (SectionPage::emptyPage) to m_pages; its index.
    int addEmptyPage(QWidget *empty, int minimumHeight = 400);

    TransactionStore &m_store;
    QStackedWidget *m_pages = nullptr;
    OtherCurrencyNote *m_currencyNote = nullptr;

private:
    MacScope *m_followedScope;
    QList<QMetaObject::Connection> m_followed;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SectionView::Follows)
