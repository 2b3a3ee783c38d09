/*
 * Builds the settings window as five tabs (sync, spending alerts, account, privacy, about) whose
 * controls write to their services as soon as they change, with no apply step. Controls take their
 * stored value before their change signal is connected, so opening the window writes nothing. The
 * refresh methods go the other way and repaint labels, rows and buttons from what the services now
 * hold. When a settings write fails or a sync brings new values, the controls are set again from
 * the stored state with their signals blocked, so that showing a value does not write it once
 * more. The sync service pointer has to be set before the tabs are built.
 */
#include "shell/MacSettingsDialog.h"

#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "model/ModelContainerFactory.h"
#include "shell/SpendingAlertSettingsSource.h"
#include "shell/AppLinks.h"
#include "shell/ShellServices.h"
#include "system/CloudSettingsService.h"
#include "widgets/AppTheme.h"
#include "widgets/ComingSoonView.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolIcons.h"
#include "widgets/WheelGuard.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Small grey explanatory text, at nine tenths of the label's own font size (10 pt becomes 9 pt).
// The colour is a palette role and not a fixed value, so it goes with the theme.
QLabel *footer(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon colouredIcon(QStringView symbol, const QColor &color)
{
    return QIcon(SymbolIcons::tinted(symbol, 16, color));
}

} // namespace

MacSettingsDialog::MacSettingsDialog(SettingsStore &settings, ShellServices &services, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_services(services)
    , m_tabs(new QTabWidget(this))
{
    // Comes before the tabs are built: buildSyncTab reads the state of its switch from this object
    // and connects to its signals.
    m_cloudSettings = &m_services.startSettingsSync(m_settings);
    // Every control writes through a service that answers nothing: a write that does not
    // reach the file is shown here.
    StoreErrorAlert::followSettings(this, m_settings, [this] { showStored(); });
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(L10n::settings());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_tabs);
    // Named by what it holds here: without a cloud mirror only settings sync works.
    const bool mirrorAvailable = ModelContainerFactory::isCloudMirrorAvailable();
    m_tabs->addTab(buildSyncTab(), SymbolIcons::icon(mirrorAvailable ? u"icloud" : u"icloud.slash"),
                   mirrorAvailable ? L10n::mac_icloud_sync() : L10n::mac_sync_tab());
    m_tabs->addTab(buildAlertsTab(), SymbolIcons::icon(u"lightbulb"), L10n::spending_insights());
    m_tabs->addTab(buildAccountTab(), SymbolIcons::icon(u"person.crop.circle"), L10n::account());
    m_tabs->addTab(buildPrivacyTab(), SymbolIcons::icon(u"hand.raised"), L10n::analytics());
    m_tabs->addTab(buildAboutTab(), SymbolIcons::icon(u"info.circle"), L10n::about());
    // 620 wide, or as wide as the language's tab titles need: no title behind the tab
    // bar's scroll arrows (the Dutch, French and German ones are longer).
    const QMargins margins = layout->contentsMargins();
    // Measured after the last addTab, since the tab bar's size hint depends on the titles. The
    // side margins are added because the tab bar sits inside them: a bar of 700 gives 700 + 20 +
    // 20 = 740, while one of 560 gives 600 and the minimum of 620 wins. The height stays at 460.
    setFixedSize(std::max(620, m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right()), 460);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 2 is the account tab by the order of the addTab calls above, so moving or
        // inserting a tab means changing this number. The session is restored when that tab is
        // opened, not when the dialog is.
        if (index == 2)
            m_services.account->restoreSession();
    });
}

QWidget *MacSettingsDialog::buildSyncTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *form = new QFormLayout;
    auto *dataSync = new QCheckBox(L10n::mac_icloud_sync(), tab);
    dataSync->setObjectName(QStringLiteral("dataSyncSwitch"));
    // Without a cloud mirror the ledger stays here whatever the setting says: the switch
    // shows that and cannot be used (the stored setting is left as it is).
    const bool mirrorAvailable = ModelContainerFactory::isCloudMirrorAvailable();
    // The state is set before toggled is connected; the other way round, opening the dialog would
    // already store a value.
    dataSync->setChecked(mirrorAvailable && ModelContainerFactory::isCloudSyncEnabled());
    dataSync->setEnabled(mirrorAvailable);
    // Read at start-up only: the switch applies from the next launch.
    connect(dataSync, &QCheckBox::toggled, this, [this](bool on) {
        ModelContainerFactory::setCloudSyncEnabled(on);
        refreshSyncStatus();
    });
    // Settings sync here goes through a file (see CloudKeyValueStore), not iCloud.
    auto *settingsSync = new QCheckBox(L10n::mac_sync_settings_file(), tab);
    settingsSync->setObjectName(QStringLiteral("settingsSyncSwitch"));
    settingsSync->setChecked(m_cloudSettings->isEnabled());
    connect(settingsSync, &QCheckBox::toggled, m_cloudSettings, &CloudSettingsService::setEnabled);
    // The alert tab shows what a pull brought, not what it read when it opened.
    connect(m_cloudSettings, &CloudSettingsService::cloudSettingsDidChange, this, &MacSettingsDialog::followPulledAlerts);
    form->addRow(dataSync);
    form->addRow(settingsSync);
    // The status takes one form row but has two lines, so both labels go into a column of their
    // own without margins, which keeps them level with the row's label.
    auto *status = new QWidget(tab);
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(2);
    m_syncStatus = new QLabel(status);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));
    m_syncDetail = new QLabel(status);
    m_syncDetail->setObjectName(QStringLiteral("syncDetail"));
    // The detail is an error message from elsewhere. Plain text shows any markup in it literally,
    // and it can be selected so that the user can copy it.
    m_syncDetail->setTextFormat(Qt::PlainText);
    m_syncDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_syncDetail->setWordWrap(true);
    statusColumn->addWidget(m_syncStatus);
    statusColumn->addWidget(m_syncDetail);
    form->addRow(L10n::mac_status(), status);
    layout->addLayout(form);
    layout->addWidget(footer(mirrorAvailable ? L10n::mac_sync_footer() : L10n::mac_sync_local_only(), tab));
    layout->addStretch(1);
    refreshSyncStatus();
    return tab;
}

// Checks from the most basic condition upwards and stops at the first that applies: no mirror,
// switched off, running, and what is left is switched on but not running, which counts as failed.
// The order matters, because the last case is only reached by ruling out the others. m_syncState
// keeps the outcome as a fixed word that does not change with the language.
void MacSettingsDialog::refreshSyncStatus()
{
    // Hidden first for all states, so that an error from an earlier refresh does not stay under a
    // new status; only the failed state can show it again.
    m_syncDetail->hide();
    if (!ModelContainerFactory::isCloudMirrorAvailable()) {
        m_syncState = QStringLiteral("unavailable");
        m_syncStatus->setText(L10n::mac_sync_unavailable());
        m_syncStatus->setForegroundRole(QPalette::PlaceholderText);
        return;
    }
    if (!ModelContainerFactory::isCloudSyncEnabled()) {
        m_syncState = QStringLiteral("off");
        m_syncStatus->setText(L10n::mac_sync_off());
        m_syncStatus->setForegroundRole(QPalette::PlaceholderText);
        return;
    }
    if (ModelContainerFactory::isCloudSyncActive()) {
        m_syncState = QStringLiteral("on");
        m_syncStatus->setText(L10n::mac_sync_on());
        m_syncStatus->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::income().name()));
        return;
    }
    m_syncState = QStringLiteral("failed");
    m_syncStatus->setText(L10n::mac_sync_failed());
    m_syncStatus->setStyleSheet(QStringLiteral("color: #FF9500"));
    // A missing reason and an empty one are treated alike: the status says that sync failed and
    // the detail line stays hidden.
    if (const std::optional<QString> reason = ModelContainerFactory::lastCloudSyncError(); reason && !reason->isEmpty()) {
        m_syncDetail->setText(*reason);
        m_syncDetail->show();
    }
}

// Builds the fixed part of the tab once; the category rows are left to refreshAlerts, which fills
// m_thresholdRows. The whole tab sits in a scroll area because the dialog's height is fixed and
// there is one row for each category.
QWidget *MacSettingsDialog::buildAlertsTab()
{
    // Borrowed from the services, not owned. When it is null the tab is a placeholder and none of
    // the alert widgets below are created, which is why followPulledAlerts and refreshAlerts test
    // m_alerts before they touch them.
    m_alerts = m_services.alertSettings.get();
    if (!m_alerts)
        return new ComingSoonView(L10n::spending_insights(), QStringLiteral("lightbulb"), this);

    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    WheelGuard::protect(scroll);
    auto *tab = new QWidget(scroll);
    scroll->setWidget(tab);
    auto *layout = new QVBoxLayout(tab);

    auto *master = new QCheckBox(L10n::show_spending_alerts(), tab);
    master->setObjectName(QStringLiteral("alertsSwitch"));
    master->setChecked(m_alerts->alertsEnabled());
    layout->addWidget(master);
    layout->addWidget(footer(L10n::show_spending_alerts_description(), tab));

    // Holds everything except the master switch, so one setEnabled call greys out the lot while
    // the switch itself stays usable.
    m_alertBody = new QWidget(tab);
    auto *body = new QVBoxLayout(m_alertBody);
    body->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    auto *period = new QComboBox(m_alertBody);
    period->setObjectName(QStringLiteral("comparePeriod"));
    // The item index is cast straight to Comparison and back, so the items have to stay in the
    // order of that enum's values.
    period->addItems({L10n::comparison_last_month(), L10n::comparison_three_month(), L10n::comparison_year_over_year()});
    period->setCurrentIndex(int(m_alerts->comparisonPeriod()));
    connect(period, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_alerts->setComparisonPeriod(SpendingAlertSettingsSource::Comparison(index));
    });
    form->addRow(L10n::compare_to(), period);
    auto *maxAlerts = new QSpinBox(m_alertBody);
    maxAlerts->setObjectName(QStringLiteral("maxAlerts"));
    // The range is set before the value, and the spin box clamps what it is given: a stored 8 is
    // shown as 5. As the signal is connected later, the clamped number is not written back.
    maxAlerts->setRange(1, 5);
    maxAlerts->setValue(m_alerts->maxAlerts());
    // The spin box shows the number itself: its label only names it.
    auto *maxLabel = new QLabel(L10n::max_alerts_to_show(), m_alertBody);
    maxLabel->setObjectName(QStringLiteral("maxAlertsLabel"));
    maxLabel->setBuddy(maxAlerts);
    connect(maxAlerts, &QSpinBox::valueChanged, this, [this](int value) { m_alerts->setMaxAlerts(value); });
    form->addRow(maxLabel, maxAlerts);
    body->addLayout(form);
    body->addWidget(footer(L10n::max_alerts_description(), m_alertBody));

    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(L10n::category_thresholds(), m_alertBody));
    header->addStretch(1);
    m_customisedCount = new QLabel(m_alertBody);
    m_customisedCount->setObjectName(QStringLiteral("customisedCount"));
    m_customisedCount->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_customisedCount);
    m_resetAll = linkButton(L10n::reset_all(), m_alertBody);
    m_resetAll->setObjectName(QStringLiteral("resetAll"));
    // The rows can be rebuilt at once here, because the button is not part of the rows that
    // refreshAlerts deletes. The same holds for the search field and the two buttons for the shown
    // categories.
    connect(m_resetAll, &QPushButton::clicked, this, [this] {
        m_alerts->resetToDefaults();
        refreshAlerts();
    });
    header->addWidget(m_resetAll);
    body->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    m_thresholdSearch = new QLineEdit(m_alertBody);
    m_thresholdSearch->setObjectName(QStringLiteral("thresholdSearch"));
    m_thresholdSearch->setPlaceholderText(L10n::search_categories());
    m_thresholdSearch->setMaximumWidth(200);
    connect(m_thresholdSearch, &QLineEdit::textChanged, this, &MacSettingsDialog::refreshAlerts);
    searchRow->addWidget(m_thresholdSearch);
    searchRow->addStretch(1);
    // Created without text: refreshAlerts names both buttons, as their wording depends on whether
    // a search is active.
    m_enableShown = linkButton(QString(), m_alertBody);
    m_enableShown->setObjectName(QStringLiteral("enableShown"));
    m_disableShown = linkButton(QString(), m_alertBody);
    m_disableShown->setObjectName(QStringLiteral("disableShown"));
    connect(m_enableShown, &QPushButton::clicked, this, [this] { setEnabledForShown(true); });
    connect(m_disableShown, &QPushButton::clicked, this, [this] { setEnabledForShown(false); });
    searchRow->addWidget(m_enableShown);
    searchRow->addWidget(m_disableShown);
    body->addLayout(searchRow);
    // An empty layout that marks the place of the category rows between the search line and the
    // footer. refreshAlerts empties and refills it without touching what is around it.
    m_thresholdRows = new QVBoxLayout;
    body->addLayout(m_thresholdRows);
    body->addWidget(footer(L10n::mac_threshold_footer(), m_alertBody));
    layout->addWidget(m_alertBody);
    layout->addStretch(1);

    connect(master, &QCheckBox::toggled, this, [this](bool on) {
        m_alerts->setAlertsEnabled(on);
        m_alertBody->setEnabled(on);
    });
    // The toggled handler only runs on a change, so the starting state of the body is set by hand.
    m_alertBody->setEnabled(m_alerts->alertsEnabled());
    refreshAlerts();
    return scroll;
}

// The categories that the rows show and the two bulk buttons act on. Both use this method, so a
// bulk change reaches exactly what the search lets through. An empty search gives all display
// categories.
QList<TransactionCategory> MacSettingsDialog::filteredCategories() const
{
    const QList<TransactionCategory> all = SpendingAlertSettingsSource::displayCategories();
    const QString search = m_thresholdSearch ? m_thresholdSearch->text() : QString();
    if (search.isEmpty())
        return all;
    QList<TransactionCategory> out;
    const QLocale locale;
    // Matches anywhere in the translated name and ignores case, so with an English name such as
    // Groceries both "gro" and "CER" find it. The order of the full list is kept.
    for (TransactionCategory category : all)
        if (displayName(category).contains(search, Qt::CaseInsensitive))
            out.append(category);
    return out;
}

MacSettingsDialog::~MacSettingsDialog() = default;

// Brings the alert tab in line with the stored settings, after a pull and, through showStored,
// after a write that failed. The controls are looked up by object name, so a name changed in
// buildAlertsTab has to be changed here too; a control that is not found is skipped without a
// message.
void MacSettingsDialog::followPulledAlerts()
{
    if (!m_alerts)
        return;
    // Has to come first: the reads below take their values from this object.
    m_alerts->reload();
    if (auto *master = findChild<QCheckBox *>(QStringLiteral("alertsSwitch"))) {
        // Without the blocker, setChecked would emit toggled and the value just read would be
        // stored again. The combo box and the spin box are blocked for the same reason.
        const QSignalBlocker quiet(master);
        master->setChecked(m_alerts->alertsEnabled());
        // The blocked toggled signal would have done this, so it is done by hand.
        m_alertBody->setEnabled(m_alerts->alertsEnabled());
    }
    if (auto *period = findChild<QComboBox *>(QStringLiteral("comparePeriod"))) {
        const QSignalBlocker quiet(period);
        period->setCurrentIndex(int(m_alerts->comparisonPeriod()));
    }
    if (auto *maxAlerts = findChild<QSpinBox *>(QStringLiteral("maxAlerts"))) {
        const QSignalBlocker quiet(maxAlerts);
        maxAlerts->setValue(m_alerts->maxAlerts());
    }
    refreshAlerts();
}

// Called when a settings write did not reach the file: puts the controls back to what the services
// report, so that a switch does not show a choice that was not kept.
void MacSettingsDialog::showStored()
{
    followPulledAlerts();
    // Sets one switch by its object name without emitting toggled, which would start another write
    // from inside the handling of a failed one.
    const auto show = [this](const char *name, bool on) {
        if (auto *box = findChild<QCheckBox *>(QLatin1String(name))) {
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    };
    // The same condition as in buildSyncTab: without a mirror the switch shows off, even if the
    // stored setting is on.
    show("dataSyncSwitch", ModelContainerFactory::isCloudMirrorAvailable() && ModelContainerFactory::isCloudSyncEnabled());
    show("settingsSyncSwitch", m_cloudSettings->isEnabled());
    show("analyticsSwitch", m_services.analytics->isEnabled());
    show("crashReportingSwitch", m_services.crashReporting->isEnabled());
    // Needed as a call of its own, because the blocked switch does not trigger it.
    refreshSyncStatus();
}

// Repaints the count, the buttons and all category rows from the current settings. Rows are thrown
// away and built anew, not updated, so the customised marker, the enabled state and the search
// result cannot drift apart. Text typed into a threshold field but not yet committed is lost with
// its row.
void MacSettingsDialog::refreshAlerts()
{
    if (!m_alerts)
        return;
    const int customised = m_alerts->customisedCategoryCount();
    m_customisedCount->setVisible(customised > 0);
    m_customisedCount->setText(L10n::custom_thresholds_count(customised));
    m_resetAll->setEnabled(customised > 0);
    const QList<TransactionCategory> shown = filteredCategories();
    // While searching, the buttons name how many categories they will touch: with three matches
    // both carry the number 3. With no match they are disabled.
    const bool searching = !m_thresholdSearch->text().isEmpty();
    m_enableShown->setText(searching ? L10n::settings_enable_shown(shown.size()) : L10n::settings_enable_all());
    m_disableShown->setText(searching ? L10n::settings_disable_shown(shown.size()) : L10n::settings_disable_all());
    m_enableShown->setEnabled(!shown.isEmpty());
    m_disableShown->setEnabled(!shown.isEmpty());

    // takeAt hands over the layout item but not the widget in it, so both are deleted. Deleting
    // the row widget takes its children and their connections with it. The loop always takes index
    // 0, as the remaining items move up.
    while (QLayoutItem *item = m_thresholdRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QLocale locale;
    for (TransactionCategory category : shown) {
        const SpendingAlertSettingsSource::Threshold threshold = m_alerts->threshold(category);
        auto *row = new QWidget(m_alertBody);
        // The child names (enabled, threshold, customised) are the same in each row; the raw value
        // in the row's name tells the rows apart.
        row->setObjectName(QStringLiteral("threshold.") + rawValue(category));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *enabled = new QCheckBox(row);
        enabled->setObjectName(QStringLiteral("enabled"));
        enabled->setChecked(threshold.enabled);
        enabled->setAccessibleName(L10n::a11y_alert_for(displayName(category)));
        auto *name = new QLabel(row);
        name->setText(displayName(category));
        name->setStyleSheet(QStringLiteral("color: %1").arg(color(category).name()));
        auto *icon = new QLabel(row);
        icon->setPixmap(colouredIcon(iconName(category), color(category)).pixmap(16, 16));
        line->addWidget(enabled);
        line->addWidget(icon);
        line->addWidget(name, 1);
        if (m_alerts->isCustomised(category)) {
            auto *marker = new QLabel(row);
            marker->setObjectName(QStringLiteral("customised"));
            marker->setPixmap(SymbolIcons::icon(u"pencil.circle.fill").pixmap(16, 16));
            marker->setToolTip(L10n::mac_threshold_customised());
            line->addWidget(marker);
        }
        auto *field = new QLineEdit(row);
        field->setObjectName(QStringLiteral("threshold"));
        field->setFixedWidth(72);
        field->setAlignment(Qt::AlignRight);
        // Uses the user's locale and the shortest exact form: 20.0 is shown as 20, and 12.5 as
        // 12.5 in English or 12,5 in German.
        field->setText(locale.toString(threshold.threshold, 'f', QLocale::FloatingPointShortest));
        field->setEnabled(threshold.enabled);
        field->setAccessibleName(L10n::a11y_threshold_for(displayName(category)));
        line->addWidget(field);
        // Captures the category by value, since the loop variable is gone by the time the switch
        // is used.
        connect(enabled, &QCheckBox::toggled, this, [this, category](bool on) {
            m_alerts->setEnabled(on, category);
            // Queued, because refreshAlerts deletes this very check box: called directly, it would
            // destroy the sender while its signal is still being delivered. The queued call runs
            // once control is back in the event loop.
            QMetaObject::invokeMethod(this, &MacSettingsDialog::refreshAlerts, Qt::QueuedConnection);
        });
        connect(field, &QLineEdit::editingFinished, this, [this, field, category] {
            bool ok = false;
            // Reads the text by the same locale rules that wrote it, so that a German 12,5 comes
            // back as 12.5. A different locale on one side would misread the decimal sign.
            const double value = QLocale().toDouble(field->text(), &ok);
            // Text that is no number leaves the stored threshold as it was.
            if (!ok)
                return;
            m_alerts->setThreshold(value, category);
            QMetaObject::invokeMethod(this, &MacSettingsDialog::refreshAlerts, Qt::QueuedConnection);
        });
        m_thresholdRows->addWidget(row);
    }
}

// Applies one state to the categories that pass the current search and repaints once at the end,
// not after each category. The list is computed before the first change, so it stays the same
// throughout the loop.
void MacSettingsDialog::setEnabledForShown(bool enabled)
{
    for (TransactionCategory category : filteredCategories())
        m_alerts->setEnabled(enabled, category);
    refreshAlerts();
}

// Builds the widgets for both the signed-in and the signed-out state; refreshAccount then decides
// which are visible.
QWidget *MacSettingsDialog::buildAccountTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *box = new QGroupBox(L10n::account(), tab);
    auto *form = new QFormLayout(box);
    m_accountStatus = new QLabel(box);
    m_accountStatus->setObjectName(QStringLiteral("accountStatus"));
    form->addRow(L10n::mac_account_status(), m_accountStatus);
    m_signOut = new QPushButton(L10n::sign_out(), box);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    // Signing out needs a second click in a confirmation. open() returns at once instead of
    // waiting, so the work hangs on the confirming button and the box deletes itself on closing.
    // Cancel has no handler: it only closes the box.
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        auto *confirm = new QMessageBox(this);
        confirm->setObjectName(QStringLiteral("signOutConfirmation"));
        confirm->setAttribute(Qt::WA_DeleteOnClose);
        confirm->setWindowModality(Qt::WindowModal);
        confirm->setText(L10n::sign_out());
        confirm->setInformativeText(L10n::mac_sign_out_message_direct());
        QPushButton *destroy = confirm->addButton(L10n::sign_out(), QMessageBox::DestructiveRole);
        confirm->addButton(L10n::cancel(), QMessageBox::RejectRole);
        connect(destroy, &QPushButton::clicked, this, [this] {
            m_services.account->signOut();
            // Called here as well as on stateChanged, so a problem reported by signOut is shown
            // even if the state itself did not change.
            refreshAccount();
        });
        confirm->open();
    });
    form->addRow(m_signOut);
    m_accountProblem = new QLabel(box);
    m_accountProblem->setObjectName(QStringLiteral("accountProblem"));
    // Plain text, as the message comes from the account service and any markup in it should be
    // shown and not interpreted.
    m_accountProblem->setTextFormat(Qt::PlainText);
    m_accountProblem->setWordWrap(true);
    form->addRow(m_accountProblem);
    // No Sign in with Apple on this system: the texts for builds without it.
    m_signInUnavailable = new QLabel(L10n::mac_account_sign_in_unavailable_direct(), box);
    m_signInUnavailable->setObjectName(QStringLiteral("signInUnavailable"));
    m_signInUnavailable->setWordWrap(true);
    m_signInUnavailable->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(m_signInUnavailable);
    layout->addWidget(box);
    layout->addStretch(1);
    connect(m_services.account.get(), &AccountSession::stateChanged, this, &MacSettingsDialog::refreshAccount);
    refreshAccount();
    return tab;
}

// The sign-out button and the note about unavailable sign-in exclude each other: one shows when
// signed in, the other when not.
void MacSettingsDialog::refreshAccount()
{
    const bool signedIn = m_services.account->isAuthenticated();
    m_accountStatus->setText(signedIn ? L10n::signed_in() : L10n::mac_account_not_signed_in());
    m_accountStatus->setForegroundRole(signedIn ? QPalette::WindowText : QPalette::PlaceholderText);
    m_signOut->setVisible(signedIn);
    m_signInUnavailable->setVisible(!signedIn);
    const std::optional<QString> problem = m_services.account->signOutProblem();
    m_accountProblem->setText(problem.value_or(QString()));
    // A sign-out problem is only shown once the user counts as signed out; while signed in, the
    // text is set but stays hidden.
    m_accountProblem->setVisible(problem.has_value() && !signedIn);
}

// Two independent switches with their descriptions, and below them the activity figures. The
// figures are read once, when the dialog is built, and are not refreshed while it is open.
QWidget *MacSettingsDialog::buildPrivacyTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *analytics = new QCheckBox(L10n::analytics_toggle(), tab);
    analytics->setObjectName(QStringLiteral("analyticsSwitch"));
    analytics->setChecked(m_services.analytics->isEnabled());
    connect(analytics, &QCheckBox::toggled, this, [this](bool on) { m_services.analytics->setEnabled(on); });
    layout->addWidget(analytics);
    layout->addWidget(footer(L10n::analytics_description(), tab));
    auto *crash = new QCheckBox(L10n::crash_reporting_toggle(), tab);
    crash->setObjectName(QStringLiteral("crashReportingSwitch"));
    crash->setChecked(m_services.crashReporting->isEnabled());
    connect(crash, &QCheckBox::toggled, this, [this](bool on) { m_services.crashReporting->setEnabled(on); });
    layout->addWidget(crash);
    layout->addWidget(footer(L10n::crash_reporting_description(), tab));
    auto *form = new QFormLayout;
    auto *days = new QLabel(LocaleText::count(m_services.analytics->totalActiveDays()), tab);
    days->setObjectName(QStringLiteral("activeDays"));
    auto *streak = new QLabel(LocaleText::count(m_services.analytics->activeStreak()), tab);
    streak->setObjectName(QStringLiteral("activeStreak"));
    form->addRow(L10n::analytics_days_active(), days);
    form->addRow(L10n::analytics_streak(), streak);
    layout->addLayout(form);
    layout->addStretch(1);
    return tab;
}

// Gives the installed model's version if it has the form of three whole numbers, and otherwise the
// bundled one. So 1.02.3 is shown as 1.2.3, while 1.2, 1.x.3 and 1..3 fall back.
QString MacSettingsDialog::modelVersionText() const
{
    const std::optional<QString> installed = m_services.installedModelVersion();
    if (installed) {
        const QStringList parts = installed->split(QLatin1Char('.'));
        // The loop can only turn this to false, never back to true. A wrong number of parts
        // therefore stays invalid, which also keeps the at(0) to at(2) reads below within the
        // list.
        bool valid = parts.size() == 3;
        for (const QString &part : parts) {
            bool ok = false;
            part.toUInt(&ok);
            valid = valid && ok && !part.isEmpty();
        }
        // Printed from the parsed numbers and not from the text, which drops leading zeros.
        if (valid)
            return QStringLiteral("%1.%2.%3").arg(parts.at(0).toUInt()).arg(parts.at(1).toUInt()).arg(parts.at(2).toUInt());
    }
    return QString::fromLatin1(ShellServices::bundledModelVersion);
}

QWidget *MacSettingsDialog::buildAboutTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto *icon = new QLabel(tab);
    icon->setPixmap(colouredIcon(u"shield.fill", AppTheme::gradientStart()).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(L10n::app_name(), tab);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    const QString versionText = QCoreApplication::applicationVersion();
    // An application that has set no version gets a dash, so the line does not collapse to
    // nothing.
    auto *version = new QLabel(versionText.isEmpty() ? QStringLiteral("\u2014") : versionText, tab);
    version->setObjectName(QStringLiteral("appVersion"));
    version->setAlignment(Qt::AlignCenter);
    auto *model = new QLabel(L10n::model_version() + QStringLiteral(" v") + modelVersionText(), tab);
    model->setObjectName(QStringLiteral("modelVersion"));
    model->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(L10n::mac_iphone_only_note(), tab);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setMaximumWidth(380);
    auto *links = new QHBoxLayout;
    links->setSpacing(14);
    links->addStretch(1);
    const QList<std::pair<QString, QUrl>> targets = {{L10n::privacy_policy(), AppLinks::privacy()},
                                                     {L10n::terms_of_service(), AppLinks::terms()},
                                                     {L10n::contact_support(), AppLinks::supportMailto()}};
    for (const auto &[text, url] : targets) {
        QPushButton *button = linkButton(text, tab);
        // A link without an address stays visible but cannot be clicked.
        button->setEnabled(!url.isEmpty());
        // Copied for the handler: url refers into targets, which is gone when this method returns,
        // long before a click.
        const QUrl target = url;
        connect(button, &QPushButton::clicked, this, [target] { AppLinks::open(target); });
        links->addWidget(button);
    }
    links->addStretch(1);
    auto *blurb = new QLabel(L10n::mac_about_blurb(), tab);
    blurb->setWordWrap(true);
    blurb->setAlignment(Qt::AlignCenter);
    blurb->setMaximumWidth(380);
    for (QLabel *label : {note, blurb})
        label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(model);
    // Aligned in the layout because the label is capped at 380 and so narrower than the tab; the
    // label's own alignment only centres the text inside it.
    layout->addWidget(note, 0, Qt::AlignHCenter);
    layout->addLayout(links);
    layout->addWidget(blurb, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return tab;
}
