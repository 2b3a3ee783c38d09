#include "ledger/ToolbarSearch.h"

#include "localization/L10n.h"
#include "scope/MacScope.h"

#include <QEvent>
#include <QShortcut>
#include <QWidget>

ToolbarSearch::ToolbarSearch(MacScope &scope, QWidget *owner, const QString &objectName,
                             const std::function<void(QWidget *)> &setToolbarWidget, std::function<void()> onFocus)
    : QObject(owner), m_scope(scope), m_field(new QLineEdit(owner)), m_onFocus(std::move(onFocus))
{
    m_field->setObjectName(objectName);
    m_field->setPlaceholderText(L10n::mac_search_prompt());
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(200);
    m_field->setText(scope.searchText());
    m_fieldObject = m_field;
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_scope.setSearchText(text); });
    connect(&scope, &MacScope::searchTextChanged, this, [this] {
        if (m_field && m_field->text() != m_scope.searchText())
            m_field->setText(m_scope.searchText());
    });
    if (setToolbarWidget)
        setToolbarWidget(m_field);
    else
        m_field->hide();
    auto *find = new QShortcut(QKeySequence::Find, owner, nullptr, nullptr, Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (!m_field)
            return;
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    });
}

ToolbarSearch::~ToolbarSearch()
{
    // The toolbar holds the field: it goes with the section, not with the toolbar.
    delete m_field.data();
}

bool ToolbarSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as QObject: while the field is being destroyed it is no longer a QLineEdit,
    // and reading the QPointer<QLineEdit> would cast it to one.
    if (event->type() == QEvent::FocusIn && watched == m_fieldObject && m_onFocus)
        m_onFocus();
    return QObject::eventFilter(watched, event);
}
