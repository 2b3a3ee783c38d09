/*
 * Shows the state of the categorisation model: its version, one of four pages (checking, finished,
 * update offered, status) and the last error below them. refresh() is the single place that picks
 * the page and fills the changing labels, from the update service's state and the flags
 * m_isDownloading and m_didFinish. It runs on the service's changed signal and around a download.
 * The first show starts a check, the button on the status page another. A download goes through
 * SmartCategorizationService, and its result sets both flags.
 */
#include "sections/rules/MacModelUpdateSection.h"

#include "categorization/ModelUpdateService.h"
#include "categorization/ModelVersion.h"
#include "categorization/SmartCategorizationService.h"
#include "localization/L10n.h"
#include "localization/LocaleText.h"
#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"
#include "widgets/SectionPage.h"
#include "widgets/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One labelled row of the form: the label left, the value right.
QLabel *addValueRow(QVBoxLayout *rows, QWidget *parent, const QString &label, const QString &objectName)
{
    auto *line = new QHBoxLayout;
    auto *name = new QLabel(label, parent);
    name->setTextFormat(Qt::PlainText);
    auto *value = new QLabel(parent);
    value->setObjectName(objectName);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(name);
    line->addStretch(1);
    line->addWidget(value);
    rows->addLayout(line);
    return value;
}

// A line one pixel high in the parent's text colour at 12 % opacity, so it suits a light as well
// as a dark palette. The colour is taken once, when the line is built.
QWidget *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // Without this the frame does not fill its background, and the Window colour set below would
    // not be seen.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor color = parent->palette().color(QPalette::WindowText);
    color.setAlphaF(0.12);
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

} // namespace

MacModelUpdateSection::MacModelUpdateSection(SmartCategorizationService &service, Account account, QWidget *parent)
    : QWidget(parent), m_service(service), m_account(std::move(account))
{
    setObjectName(QStringLiteral("modelUpdateSection"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 12);
    outer->setSpacing(6);
    auto *header = new QLabel(L10n::model_update_title(), this);
    header->setObjectName(QStringLiteral("modelUpdateTitle"));
    header->setTextFormat(Qt::PlainText);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    outer->addWidget(header);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("modelUpdateCard"));
    AppTheme::applyCardStyle(card, AppTheme::Card::section);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(8);
    m_version = addValueRow(rows, card, L10n::model_version(), QStringLiteral("modelVersion"));
    rows->addWidget(separator(card));

    m_state = new QStackedWidget(card);
    m_state->setObjectName(QStringLiteral("modelState"));

    m_checking = new QWidget(m_state);
    m_checking->setObjectName(QStringLiteral("modelChecking"));
    {
        auto *line = new QHBoxLayout(m_checking);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *spinner = new QProgressBar(m_checking);
        // A range of 0 to 0 turns the bar into a busy indicator, as a check reports no measurable
        // progress.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 8);
        auto *text = new QLabel(L10n::mac_model_checking(), m_checking);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, MacTextStyle::secondary(this));
        text->setPalette(palette);
        line->addWidget(spinner, 0, Qt::AlignVCenter);
        line->addWidget(text, 1);
    }

    m_finished = new SymbolLabel(m_state);
    m_finished->setObjectName(QStringLiteral("modelFinished"));
    m_finished->set(QStringLiteral("checkmark.circle.fill"), L10n::model_update_complete(), QColor(0x34, 0xA8, 0x53));

    m_update = new QWidget(m_state);
    m_update->setObjectName(QStringLiteral("modelUpdate"));
    {
        auto *updateRows = new QVBoxLayout(m_update);
        updateRows->setContentsMargins(0, 0, 0, 0);
        updateRows->setSpacing(8);
        m_newVersion = addValueRow(updateRows, m_update, L10n::model_update_new(), QStringLiteral("modelNewVersion"));
        QPalette accent = m_newVersion->palette();
        accent.setColor(QPalette::WindowText, AppTheme::gradientStart());
        m_newVersion->setPalette(accent);
        m_changelog = new QLabel(m_update);
        m_changelog->setObjectName(QStringLiteral("modelChangelog"));
        m_changelog->setTextFormat(Qt::PlainText);
        m_changelog->setWordWrap(true);
        m_changelog->setFont(MacTextStyle::font(MacTextStyle::Style::callout, font()));
        QPalette secondary = m_changelog->palette();
        secondary.setColor(QPalette::WindowText, MacTextStyle::secondary(this));
        m_changelog->setPalette(secondary);
        updateRows->addWidget(m_changelog);
        m_size = addValueRow(updateRows, m_update, L10n::model_update_size(), QStringLiteral("modelSize"));
        auto *action = new QHBoxLayout;
        m_download = new QPushButton(L10n::model_update_download(), m_update);
        m_download->setObjectName(QStringLiteral("modelDownload"));
        m_download->setDefault(true);
        m_progress = new QProgressBar(m_update);
        m_progress->setObjectName(QStringLiteral("modelProgress"));
        // refresh() scales the download fraction to this range, so the two must change together.
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        action->addWidget(m_download);
        action->addWidget(m_progress, 1);
        action->addStretch(0);
        updateRows->addLayout(action);
    }

    m_status = new QWidget(m_state);
    m_status->setObjectName(QStringLiteral("modelStatus"));
    {
        auto *line = new QHBoxLayout(m_status);
        line->setContentsMargins(0, 0, 0, 0);
        m_statusText = new QLabel(m_status);
        m_statusText->setObjectName(QStringLiteral("modelStatusText"));
        m_statusText->setTextFormat(Qt::PlainText);
        m_statusText->setWordWrap(true);
        QPalette secondary = m_statusText->palette();
        secondary.setColor(QPalette::WindowText, MacTextStyle::secondary(this));
        m_statusText->setPalette(secondary);
        m_checkNow = new QPushButton(L10n::mac_model_check_now(), m_status);
        m_checkNow->setObjectName(QStringLiteral("modelCheckNow"));
        line->addWidget(m_statusText, 1);
        line->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    }

    // The order of the pages carries no meaning, since refresh() selects them by pointer and not
    // by index.
    m_state->addWidget(m_checking);
    m_state->addWidget(m_finished);
    m_state->addWidget(m_update);
    m_state->addWidget(m_status);
    rows->addWidget(m_state);

    m_error = new SymbolLabel(card);
    m_error->setObjectName(QStringLiteral("modelError"));
    m_error->setTextFont(MacTextStyle::font(MacTextStyle::Style::caption, font()));
    rows->addWidget(m_error);
    outer->addWidget(card);
    outer->addStretch(1);

    connect(m_download, &QPushButton::clicked, this, &MacModelUpdateSection::download);
    connect(m_checkNow, &QPushButton::clicked, this, &MacModelUpdateSection::checkNow);
    connect(&updates(), &ModelUpdateService::changed, this, &MacModelUpdateSection::refresh);
    // Fills the labels before any signal has come. No check starts here; that waits until the
    // section is first shown.
    refresh();
}

ModelUpdateService &MacModelUpdateSection::updates() const
{
    return m_service.modelUpdateService();
}

bool MacModelUpdateSection::isAuthenticated() const
{
    // An account without this callback counts as signed out; the first test keeps an unset
    // callback from being called.
    return m_account.isAuthenticated && m_account.isAuthenticated();
}

QString MacModelUpdateSection::versionText() const
{
    const auto &installed = updates().installedModel();
    std::optional<ModelVersion> version;
    // Only a strict version text is parsed. With no installed model, or one whose version text is
    // not strict, the label falls back to the bundled version and so is not left blank.
    if (installed && ModelVersion::isStrictVersionText(installed->version))
        version = ModelVersion::fromString(installed->version);
    return QStringLiteral("v") + version.value_or(ModelVersion::bundled).string();
}

QString MacModelUpdateSection::sizeText(double megabytes)
{
    return LocaleText::megabytes(megabytes);
}

void MacModelUpdateSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the section comes back into view; the session restore and
    // the automatic check belong to the first one only.
    if (!m_appeared)
        appear();
}

void MacModelUpdateSection::appear()
{
    // Set before the calls below, so that another show event during them cannot start them again.
    m_appeared = true;
    if (m_account.restoreSession)
        m_account.restoreSession();
    // Restoring the session can change the sign-in state, which the status page's text and button
    // depend on, so they are redrawn without waiting for the service's signal.
    refresh();
    updates().checkForUpdates();
}

void MacModelUpdateSection::checkNow()
{
    updates().checkForUpdates();
}

void MacModelUpdateSection::download()
{
    // One download at a time: further calls are ignored until the continuation below has cleared
    // the flag.
    if (m_isDownloading)
        return;
    m_isDownloading = true;
    // Swaps the button for the progress bar at once, before the service has reported anything.
    refresh();
    // A classifier that cannot load the installed model is a failure too: the service's
    // lastError then says why, and the finished label is not shown.
    m_service.downloadModelUpdate().then(this, [this](bool installed) {
        // Runs in this widget's thread. Because `this` is the context of then(), the continuation
        // is not run once the section is destroyed, so the members are still there. Both flags are
        // set before refresh() reads them.
        m_didFinish = installed;
        m_isDownloading = false;
        refresh();
    });
}

void MacModelUpdateSection::refresh()
{
    const ModelUpdateService &service = updates();
    m_version->setText(versionText());
    const auto &manifest = service.latestManifest();
    // The order of the branches is the order of priority. A running check hides the other pages, a
    // finished download outranks an offer, and an offer needs both a manifest and
    // updateAvailable(). What is left goes to the status page: up to date, a failed check, or
    // signed out.
    if (service.isChecking()) {
        m_state->setCurrentWidget(m_checking);
    } else if (m_didFinish) {
        m_state->setCurrentWidget(m_finished);
    } else if (manifest && service.updateAvailable()) {
        m_newVersion->setText(QStringLiteral("v") + manifest->latestVersion);
        m_changelog->setText(manifest->changelog);
        // Hidden when empty, so that it takes neither a line nor the spacing around it.
        m_changelog->setVisible(!manifest->changelog.isEmpty());
        m_size->setText(sizeText(manifest->sizeMB));
        // Button and bar share one row, and exactly one of them is shown at a time.
        m_download->setVisible(!m_isDownloading);
        m_progress->setVisible(m_isDownloading);
        // The fraction is held within 0 to 1 before scaling: 0.4567 becomes 457 of 1000, and 1.2
        // stays at 1000.
        m_progress->setValue(qRound(qBound(0.0, service.downloadProgress(), 1.0) * 1000));
        m_state->setCurrentWidget(m_update);
    } else {
        const bool signedIn = isAuthenticated();
        m_statusText->setText(signedIn ? L10n::mac_model_up_to_date() : L10n::mac_model_update_unavailable_direct());
        // A failed check says so below, and only that: the model is then not known to be
        // up to date.
        m_statusText->setVisible(!(signedIn && service.lastError()));
        m_checkNow->setEnabled(signedIn);
        m_state->setCurrentWidget(m_status);
    }
    // A stacked widget asks for the room of its largest page, so this has to follow the choice of
    // page and the texts above, which decide the height needed.
    SectionPage::fitToCurrentPage(m_state);
    // The error stands below whichever page is current instead of being a page of its own, so an
    // offered update can stay on screen, with its download button back, after a download has
    // failed.
    if (const auto &error = service.lastError()) {
        m_error->set(QStringLiteral("exclamationmark.triangle.fill"), error->errorDescription(), QColor(0xFF, 0x95, 0x00));
        m_error->show();
    } else {
        m_error->hide();
    }
}
