#include "sections/askAI/MacAskAIView.h"

#include "assistant/LocalLLMSettings.h"
#include "assistant/SpendingChatService.h"
#include "assistant/SpendingFactSheet.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/Trim.h"
#include "localization/L10n.h"
#include "model/EntityKind.h"
#include "model/FinancialEntity.h"
#include "platform/LanguageModel.h"
#include "scope/MacScope.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/TransactionStore.h"
#include "widgets/AdaptiveGrid.h"
#include "widgets/AppTheme.h"
#include "widgets/MacEmptyState.h"
#include "widgets/MacTextStyle.h"
#include "widgets/StoreErrorAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/ViewText.h"

#include <QApplication>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The warning colour of the window (sRGB 0.95, 0.55, 0.25).
QColor warningColour()
{
    return QColor::fromRgbF(0.95f, 0.55f, 0.25f);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *captionLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    MacTextStyle::makeCaption(label);
    return label;
}

} // namespace

MacAskAIView::MacAskAIView(TransactionStore &store, MacScope &scope, QWidget *parent)
    : MacAskAIView(store, scope, Services{}, parent)
{
}

MacAskAIView::MacAskAIView(TransactionStore &store, MacScope &scope, Services services, QWidget *parent)
    : SectionView(store, scope, parent)
    , m_onDevice(services.onDeviceModel ? services.onDeviceModel : LanguageModel::system())
    , m_chatTimeout(services.chatTimeout)
    , m_settings(services.settings ? new LocalLLMSettings(*services.settings, this) : new LocalLLMSettings(this))
    , m_network(new QNetworkAccessManager(this))
    , m_client(*m_network)
{
    setObjectName(QStringLiteral("askAI"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader(layout);
    layout->addWidget(divider(this));
    buildTranscript(layout);
    layout->addWidget(divider(this));
    buildInputRow(layout);
    // The provider, server and model controls write through settings that answer nothing.
    StoreErrorAlert::followSettings(this, services.settings ? *services.settings : SettingsStore::standard(), [this] {
        syncProviderControls();
        syncModelPicker();
    });

    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &MacAskAIView::tick);

    connect(m_settings, &LocalLLMSettings::providerChanged, this, [this] {
        syncProviderControls();
        syncPrivacyNote();
        startRefresh();
    });
    connect(m_settings, &LocalLLMSettings::baseURLTextChanged, this, &MacAskAIView::syncPrivacyNote);
    connect(m_settings, &LocalLLMSettings::modelChanged, this, [this] {
        syncModelPicker();
        syncPrivacyNote();
    });
    follow(Follow::entity | Follow::account | Follow::month);

    syncProviderControls();
    syncModelPicker();
    syncPrivacyNote();
    syncScopeNote();
    syncLoadError();
    syncAskState();
    // The section has come into view: the model list of the chosen provider.
    startRefresh();
}

MacAskAIView::~MacAskAIView()
{
    // Calls are children: deleting them aborts their requests without a report.
    delete m_askCall.data();
    delete m_refreshCall.data();
}

// --- layout ---

void MacAskAIView::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("askHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    auto *providerTitle = new QLabel(L10n::mac_ai_title(), header);
    providerTitle->setTextFormat(Qt::PlainText);
    m_providerPicker = new QComboBox(header);
    m_providerPicker->setObjectName(QStringLiteral("providerPicker"));
    m_providerPicker->setAccessibleName(L10n::mac_ai_title());
    for (const LocalLLMSettings::Provider provider : LocalLLMSettings::allProviders())
        m_providerPicker->addItem(LocalLLMSettings::title(provider), LocalLLMSettings::rawValue(provider));
    m_providerPicker->setFixedWidth(220);
    providerTitle->setBuddy(m_providerPicker);
    connect(m_providerPicker, &QComboBox::activated, this, [this](int index) {
        m_settings->setProvider(LocalLLMSettings::providerFromRawValue(m_providerPicker->itemData(index).toString()));
    });

    m_baseField = new QLineEdit(header);
    m_baseField->setObjectName(QStringLiteral("baseField"));
    m_baseField->setPlaceholderText(L10n::mac_ai_endpoint());
    m_baseField->setAccessibleName(L10n::mac_ai_endpoint());
    m_baseField->setMinimumWidth(120);
    m_baseField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_baseField->setText(m_settings->baseURLText());
    fitBaseField();
    connect(m_baseField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_settings->setBaseURLText(text);
        fitBaseField();
    });

    m_modelTitle = new QLabel(L10n::mac_ai_model(), header);
    m_modelTitle->setTextFormat(Qt::PlainText);
    m_modelPicker = new QComboBox(header);
    m_modelPicker->setObjectName(QStringLiteral("modelPicker"));
    m_modelPicker->setAccessibleName(L10n::mac_ai_model());
    m_modelPicker->setMaximumWidth(260);
    m_modelPicker->setMinimumWidth(120);
    m_modelPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_modelPicker->setMinimumContentsLength(8);
    m_modelTitle->setBuddy(m_modelPicker);
    connect(m_modelPicker, &QComboBox::activated, this,
            [this](int index) { m_settings->setModel(m_modelPicker->itemData(index).toString()); });

    m_refreshButton = new QPushButton(L10n::mac_ai_refresh_models(), header);
    m_refreshButton->setObjectName(QStringLiteral("refreshModels"));
    m_refreshButton->setAutoDefault(false);
    connect(m_refreshButton, &QPushButton::clicked, this, &MacAskAIView::refreshModels);

    controls->addWidget(providerTitle);
    controls->addWidget(m_providerPicker);
    // The address takes the row's room, up to its whole text, before the spacer does.
    controls->addWidget(m_baseField, 10);
    controls->addWidget(m_modelTitle);
    controls->addWidget(m_modelPicker);
    controls->addWidget(m_refreshButton);
    controls->addStretch(1);
    column->addLayout(controls);

    m_privacyNote = new SymbolLabel(header);
    m_privacyNote->setObjectName(QStringLiteral("privacyNote"));
    column->addWidget(m_privacyNote);
    m_scopeNote = captionLabel(header, QStringLiteral("scopeNote"));
    column->addWidget(m_scopeNote);
    m_loadErrorLabel = captionLabel(header, QStringLiteral("loadError"));
    QPalette warning = m_loadErrorLabel->palette();
    warning.setColor(QPalette::WindowText, warningColour());
    m_loadErrorLabel->setPalette(warning);
    column->addWidget(m_loadErrorLabel);
    layout->addWidget(header);
}

void MacAskAIView::buildTranscript(QVBoxLayout *layout)
{
    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setObjectName(QStringLiteral("transcript"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_transcriptPages = new QStackedWidget;

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyTranscript"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(18);
    emptyColumn->addStretch(1);
    auto *state = new MacEmptyState(QStringLiteral("sparkles"), L10n::mac_ai_empty_state(),
                                      L10n::mac_ai_empty_state_hint(), empty);
    state->setMinimumHeight(160);
    emptyColumn->addWidget(state);
    // In one row where they fit, else in as many equal columns as do: none cut off.
    auto *suggestions = new AdaptiveGrid(10, empty);
    suggestions->setObjectName(QStringLiteral("suggestions"));
    int widest = 0;
    for (const QString &text : suggestedQuestions()) {
        auto *button = new QPushButton(text, empty);
        button->setObjectName(QStringLiteral("suggestion"));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, text] { askSuggested(text); });
        widest = std::max(widest, button->sizeHint().width());
        m_suggestionButtons.append(button);
    }
    suggestions->setColumnWidths(widest, widest);
    for (QPushButton *button : m_suggestionButtons)
        suggestions->addItem(button);
    auto *suggestionRow = new QHBoxLayout;
    suggestionRow->setContentsMargins(16, 0, 16, 0);
    suggestionRow->addWidget(suggestions);
    emptyColumn->addLayout(suggestionRow);
    emptyColumn->addStretch(1);
    empty->setMinimumHeight(260);
    m_transcriptPages->addWidget(empty);

    m_turnsPage = new QWidget;
    m_turnsPage->setObjectName(QStringLiteral("turns"));
    m_turnsLayout = new QVBoxLayout(m_turnsPage);
    m_turnsLayout->setContentsMargins(16, 16, 16, 16);
    m_turnsLayout->setSpacing(12);
    m_turnsLayout->addStretch(1);
    m_transcriptPages->addWidget(m_turnsPage);

    m_scroll->setWidget(m_transcriptPages);
    layout->addWidget(m_scroll, 1);
    // The transcript is laid out after a turn comes, and again as the window changes: the
    // newest exchange stays in view until the user scrolls.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_followNewest)
            showNewest();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_followNewest = false; });
}

void MacAskAIView::buildInputRow(QVBoxLayout *layout)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("inputRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 14, 14, 14);
    line->setSpacing(10);

    m_questionField = new QLineEdit(row);
    m_questionField->setObjectName(QStringLiteral("questionField"));
    m_questionField->setPlaceholderText(L10n::mac_ai_placeholder());
    m_questionField->setClearButtonEnabled(false);
    connect(m_questionField, &QLineEdit::returnPressed, this, &MacAskAIView::startAsking);
    connect(m_questionField, &QLineEdit::textChanged, this, &MacAskAIView::syncAskState);
    line->addWidget(m_questionField, 1);

    m_waitingRow = new QWidget(row);
    m_waitingRow->setObjectName(QStringLiteral("waitingRow"));
    auto *waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(6);
    auto *spinner = new QProgressBar(m_waitingRow);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 6);
    waiting->addWidget(spinner);
    m_waitingText = captionLabel(m_waitingRow, QStringLiteral("waitingText"));
    m_waitingText->setWordWrap(false);
    waiting->addWidget(m_waitingText);
    m_elapsedLabel = captionLabel(m_waitingRow, QStringLiteral("elapsed"));
    m_elapsedLabel->setWordWrap(false);
    QFont digits = m_elapsedLabel->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    m_elapsedLabel->setFont(digits);
    m_elapsedLabel->setMinimumWidth(QFontMetrics(digits).horizontalAdvance(L10n::mac_ai_elapsed(888)));
    QPalette tertiary = m_elapsedLabel->palette();
    QColor faint = MacTextStyle::secondary(m_elapsedLabel);
    faint.setAlphaF(0.6f);
    tertiary.setColor(QPalette::WindowText, faint);
    m_elapsedLabel->setPalette(tertiary);
    waiting->addWidget(m_elapsedLabel);
    m_cancelButton = new QPushButton(L10n::cancel(), m_waitingRow);
    m_cancelButton->setObjectName(QStringLiteral("cancelAsk"));
    m_cancelButton->setFlat(true);
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    QPalette link = m_cancelButton->palette();
    link.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    m_cancelButton->setPalette(link);
    connect(m_cancelButton, &QPushButton::clicked, this, &MacAskAIView::cancelAsk);
    waiting->addWidget(m_cancelButton);
    line->addWidget(m_waitingRow);

    m_askButton = new QPushButton(L10n::mac_ai_ask(), row);
    m_askButton->setObjectName(QStringLiteral("askButton"));
    m_askButton->setDefault(true);
    connect(m_askButton, &QPushButton::clicked, this, &MacAskAIView::startAsking);
    line->addWidget(m_askButton);
    layout->addWidget(row);
}

void MacAskAIView::fitBaseField()
{
    // 220 wide, or as wide as the whole address when that is longer: the frame, the
    // field's own margins and a cursor's room beside the text.
    QStyleOptionFrame option;
    option.initFrom(m_baseField);
    const int frame = m_baseField->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_baseField);
    const QMargins margins = m_baseField->textMargins();
    const int text = m_baseField->fontMetrics().horizontalAdvance(m_baseField->text());
    m_baseField->setMaximumWidth(std::max(220, text + 2 * frame + margins.left() + margins.right() + 8));
}

QList<MacChatBubble *> MacAskAIView::bubbles() const
{
    return m_turnsPage->findChildren<MacChatBubble *>(Qt::FindDirectChildrenOnly);
}

// --- state to widgets ---

void MacAskAIView::syncProviderControls()
{
    const LocalLLMSettings::Provider provider = m_settings->provider();
    m_providerPicker->setCurrentIndex(m_providerPicker->findData(LocalLLMSettings::rawValue(provider)));
    const bool server = provider != LocalLLMSettings::Provider::appleIntelligence;
    m_baseField->setVisible(provider == LocalLLMSettings::Provider::custom);
    m_modelTitle->setVisible(server);
    m_modelPicker->setVisible(server);
    m_refreshButton->setVisible(server);
}

void MacAskAIView::syncModelPicker()
{
    m_modelPicker->clear();
    m_modelPicker->addItem(L10n::mac_ai_model_none(), QString());
    // The server's identifiers as the window draws outside text: one with U+202E would
    // otherwise read backwards.
    for (const QString &id : m_availableModels)
        m_modelPicker->addItem(ViewText::itemText(id), id);
    const int index = m_modelPicker->findData(m_settings->model());
    if (index >= 0) {
        m_modelPicker->setCurrentIndex(index);
    } else {
        // A saved model the list does not offer (yet): shown, and still the choice.
        m_modelPicker->addItem(ViewText::itemText(m_settings->model()), m_settings->model());
        m_modelPicker->setCurrentIndex(m_modelPicker->count() - 1);
    }
}

void MacAskAIView::syncPrivacyNote()
{
    if (m_settings->isOffDevice())
        m_privacyNote->set(QStringLiteral("exclamationmark.triangle.fill"), L10n::mac_ai_offdevice_warning(),
                           warningColour());
    else
        m_privacyNote->set(QStringLiteral("lock.fill"), L10n::mac_ai_local_note(), MacTextStyle::secondary(this));
    QFont font = MacTextStyle::font(MacTextStyle::Style::caption, this->font());
    font.setWeight(m_settings->isOffDevice() ? QFont::Medium : QFont::Normal);
    m_privacyNote->setTextFont(font);
    m_privacyNote->setProperty("offDevice", m_settings->isOffDevice());
}

void MacAskAIView::syncScopeNote()
{
    const std::shared_ptr<FinancialEntity> entity = store().financialEntityStore().entity(sectionScope().entityId());
    const QString entityName = entity ? ViewText::itemText(entity->displayName()) : L10n::entity_kind_personal();
    const std::optional<QString> accountName = scopeAccountName();
    m_scopeNote->setText(L10n::mac_ai_scope_note_entity(
        entityName, sectionScope().monthLabel(), accountName ? ViewText::itemText(*accountName) : L10n::mac_all_accounts()));
}

void MacAskAIView::syncLoadError()
{
    m_loadErrorLabel->setText(m_loadError.value_or(QString()));
    m_loadErrorLabel->setVisible(m_loadError.has_value());
}

void MacAskAIView::syncAskState()
{
    // Only spaces and tabs count as blank here; the ask itself also drops line breaks.
    const QString text = question();
    const bool hasText = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c != u' ' && c != u'\t'; });
    m_questionField->setEnabled(!m_isAsking);
    m_askButton->setEnabled(!m_isAsking && hasText);
    m_askButton->setText(m_isAsking ? L10n::mac_ai_thinking() : L10n::mac_ai_ask());
    for (QPushButton *button : m_suggestionButtons)
        button->setEnabled(!m_isAsking);
    m_waitingRow->setVisible(m_isAsking && m_askStartedAt.has_value());
    m_waitingText->setText(m_hasAnsweredOnce ? L10n::mac_ai_thinking() : L10n::mac_ai_loading_model());
    QWidget *empty = m_transcriptPages->widget(0);
    m_transcriptPages->setCurrentWidget(m_messages.isEmpty() ? empty : m_turnsPage);
    // A stack is as wide as its widest page: the hidden suggestions would widen the turns.
    const QSizePolicy::Policy emptyPolicy = m_messages.isEmpty() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    empty->setSizePolicy(emptyPolicy, emptyPolicy);
}

void MacAskAIView::tick()
{
    if (!m_askStartedAt)
        return;
    const qint64 seconds = m_askStartedAt->msecsTo(Clock::now()) / 1000;
    m_elapsedLabel->setText(L10n::mac_ai_elapsed(std::max<qint64>(seconds, 0)));
}

// --- asking ---

QString MacAskAIView::question() const
{
    return m_questionField->text();
}

void MacAskAIView::setQuestion(const QString &text)
{
    m_questionField->setText(text);
}

void MacAskAIView::startAsking()
{
    if (m_isAsking)
        return;
    ask();
}

void MacAskAIView::askSuggested(const QString &text)
{
    if (m_isAsking)
        return;
    setQuestion(text);
    ask();
}

QList<Transaction> MacAskAIView::scopeTransactions() const
{
    // The figures the answer rests on add up the rows in the entity's currency only.
    QList<Transaction> transactions = store().countedTransactions(sectionScope().entityId());
    if (const std::optional<QUuid> account = sectionScope().accountId()) {
        transactions.removeIf([&](const Transaction &t) { return t.accountId() != account; });
    }
    return transactions;
}

SpendingFactSheet MacAskAIView::currentFactSheet() const
{
    const QList<Transaction> transactions = scopeTransactions();
    std::optional<QString> scopeLabel = scopeAccountName();
    if (!scopeLabel) {
        if (const std::shared_ptr<FinancialEntity> entity = store().financialEntityStore().entity(sectionScope().entityId()))
            scopeLabel = entity->displayName() + QStringLiteral(" (") + displayName(entity->kind()) + QStringLiteral(")");
    }
    QHash<QUuid, QString> accountNames;
    for (const BankAccount &account : store().bankAccountStore().allAccounts())
        accountNames.insert(account.id(), account.name());
    return SpendingFactSheet::build(transactions, sectionScope().month(), scopeLabel, accountNames,
                                    store().customCategoryStore().categories(), 6, SpendingFactSheet::Depth::full);
}

void MacAskAIView::ask()
{
    const QString trimmed = trimmedPlatform(question());
    if (trimmed.isEmpty())
        return;
    setQuestion(QString());
    const QWidget *focused = QApplication::focusWidget();
    m_returnFocus = focused && isAncestorOf(focused);
    appendTurn(MacChatTurn::Role::user, trimmed);
    m_isAsking = true;
    m_cancelled = false;
    ++m_askGeneration;
    m_askStartedAt = Clock::now();
    tick();
    m_ticker.start();
    syncAskState();
    m_focusWhileAsking = QApplication::focusWidget();

    const SpendingFactSheet facts = currentFactSheet();
    if (m_settings->provider() == LocalLLMSettings::Provider::appleIntelligence)
        answerOnDevice(trimmed, facts);
    else
        answerWithLocalServer(trimmed, facts);
}

void MacAskAIView::deliverLater(const QString &text)
{
    const quint64 generation = m_askGeneration;
    QTimer::singleShot(0, this, [this, generation, text] {
        if (generation == m_askGeneration)
            finishAsk(text);
    });
}

void MacAskAIView::answerOnDevice(const QString &question, const SpendingFactSheet &facts)
{
    if (!m_onDevice->isAvailable())
        return deliverLater(L10n::mac_ai_apple_unavailable());
    const QString instructions = QStringLiteral("You are a personal finance assistant. Answer only from these figures, never recalculating them. Reply in ")
        + replyLanguageName() + QStringLiteral(", in at most three sentences.\n\n") + facts.text();
    auto *watcher = new QFutureWatcher<LanguageModelTextResponse>(this);
    const quint64 generation = m_askGeneration;
    connect(watcher, &QFutureWatcher<LanguageModelTextResponse>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_askGeneration)
            return;
        const LanguageModelTextResponse response = watcher->result();
        // The model's reasons are for the log only; the user reads the unavailable text.
        finishAsk(response.succeeded() ? *response.text : L10n::mac_ai_apple_unavailable());
    });
    const std::shared_ptr<LanguageModel> model = m_onDevice;
    // The sheet holds the month in view in full; the tools reach the ledger's other months.
    const QList<LanguageModelTool> tools = SpendingChatService::sectionTools(scopeTransactions(), sectionScope().month());
    watcher->setFuture(QtConcurrent::run([model, instructions, question, tools] {
        return model->respondText(instructions, question, tools);
    }));
}

void MacAskAIView::answerWithLocalServer(const QString &question, const SpendingFactSheet &facts)
{
    const std::optional<LocalLLMClient::Endpoint> endpoint = m_settings->endpoint();
    if (!endpoint)
        return deliverLater(L10n::mac_ai_no_model_selected());
    LocalLLMClient::Call *call = m_client.chat(question, facts, replyLanguageName(), *endpoint, m_chatTimeout, this);
    m_askCall = call;
    const quint64 generation = m_askGeneration;
    connect(call, &LocalLLMClient::Call::finished, this, [this, call, generation] {
        call->deleteLater();
        if (generation != m_askGeneration)
            return;
        finishAsk(call->answer() ? *call->answer() : call->error()->description());
    });
}

void MacAskAIView::cancelAsk()
{
    if (!m_isAsking)
        return;
    m_cancelled = true;
    if (m_askCall)
        m_askCall->cancel();
}

void MacAskAIView::finishAsk(const QString &answer)
{
    if (!m_isAsking)
        return;
    if (!m_cancelled) {
        m_hasAnsweredOnce = true;
        appendTurn(MacChatTurn::Role::assistant, answer);
    }
    m_isAsking = false;
    m_cancelled = false;
    m_askStartedAt.reset();
    m_askCall = nullptr;
    ++m_askGeneration;
    m_ticker.stop();
    syncAskState();
    // The disabled field lost its focus to the next control (or to none): the next
    // question is typed at once, and never into the sidebar.
    if (m_returnFocus && QApplication::focusWidget() == m_focusWhileAsking.data())
        m_questionField->setFocus(Qt::OtherFocusReason);
    m_returnFocus = false;
    Q_EMIT askFinished();
}

void MacAskAIView::appendTurn(MacChatTurn::Role role, const QString &text)
{
    const MacChatTurn turn{QUuid::createUuid(), role, text};
    m_messages.append(turn);
    auto *bubble = new MacChatBubble(turn, m_turnsPage);
    m_turnsLayout->insertWidget(m_turnsLayout->count() - 1, bubble);
    syncAskState();
    m_followNewest = true;
    QTimer::singleShot(0, this, &MacAskAIView::showNewest);
}

void MacAskAIView::showNewest()
{
    const QList<MacChatBubble *> turns = bubbles();
    if (turns.isEmpty())
        return;
    // The last turn's bottom edge at the bottom of the view; an answer taller than the
    // view keeps its question's top edge at the top instead.
    const MacChatBubble *last = turns.last();
    const MacChatBubble *first = last->turn().role == MacChatTurn::Role::assistant && turns.size() > 1 ? turns[turns.size() - 2] : last;
    const QMargins margins = m_turnsLayout->contentsMargins();
    const int bottomAligned = last->geometry().bottom() + 1 + margins.bottom() - m_scroll->viewport()->height();
    const int value = std::min(bottomAligned, first->geometry().top() - margins.top());
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

// --- model list ---

void MacAskAIView::refreshModels()
{
    startRefresh();
}

void MacAskAIView::startRefresh()
{
    // Only the newest run may write: a list (or a failure) that arrives after a switch of
    // provider belongs to the old one and would otherwise choose its model for the new.
    const quint64 generation = ++m_refreshGeneration;
    delete m_refreshCall.data();
    m_loadError.reset();
    m_availableModels.clear();
    syncLoadError();
    syncModelPicker();

    const LocalLLMSettings::Provider provider = m_settings->provider();
    if (provider == LocalLLMSettings::Provider::appleIntelligence)
        return;
    QUrl base;
    if (const std::optional<QUrl> preset = LocalLLMSettings::defaultBaseURL(provider))
        base = *preset;
    else
        base = QUrl(m_settings->baseURLText(), QUrl::StrictMode);
    if (!base.isValid() || base.isEmpty())
        return;
    LocalLLMClient::Call *call = m_client.listModels(base, this);
    m_refreshCall = call;
    connect(call, &LocalLLMClient::Call::finished, this, [this, call, generation] {
        call->deleteLater();
        if (generation != m_refreshGeneration)
            return;
        if (call->models()) {
            m_availableModels = *call->models();
            // The user's choice stays while the server no longer offers it; none is made
            // by the list's order, which a server's names decide. Only a server that offers
            // one model, with none chosen yet, has it chosen.
            if (m_settings->model().isEmpty() && m_availableModels.size() == 1)
                m_settings->setModel(m_availableModels.first());
        } else if (call->error() && call->error()->kind != LocalLLMClient::Error::Kind::cancelled) {
            m_loadError = call->error()->description();
        }
        syncModelPicker();
        syncLoadError();
        Q_EMIT modelsRefreshed();
    });
}

// --- scope ---

QString MacAskAIView::replyLanguageName()
{
    switch (QLocale().language()) {
    case QLocale::Dutch: return QStringLiteral("Dutch");
    case QLocale::French: return QStringLiteral("French");
    case QLocale::German: return QStringLiteral("German");
    default: return QStringLiteral("English");
    }
}

std::optional<QString> MacAskAIView::scopeAccountName() const
{
    const std::optional<QUuid> id = sectionScope().accountId();
    if (!id)
        return std::nullopt;
    for (const BankAccount &account : store().bankAccountStore().accounts()) {
        if (account.id() == *id)
            return account.name();
    }
    return std::nullopt;
}

QStringList MacAskAIView::suggestedQuestions()
{
    return {L10n::q_top_category(), L10n::q_month_comparison(), L10n::q_biggest_expense()};
}
