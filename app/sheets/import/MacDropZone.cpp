/*
 * Takes a file path from a drop or from a chooser and passes it on through one signal. Both drag
 * handlers and the drop handler put the question to firstLocalFile(), so what is accepted on entry
 * is judged by the same rule on release. The m_targeted flag, changed through setTargeted(),
 * decides how the frame and the symbol are drawn. The button's path goes through a replaceable
 * chooser function shared by the drop zones of the process.
 */
#include "sheets/import/MacDropZone.h"

#include "import/StatementFormat.h"
#include "localization/L10n.h"
#include "widgets/AppTheme.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewText.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A static inside the function, so it is created on first use and shared by every drop zone. It
// starts empty, which choose() takes as a call for the file dialog.
MacDropZone::Chooser &chooserSlot()
{
    static MacDropZone::Chooser chooser;
    return chooser;
}

QString chooseWithDialog(QWidget *parent)
{
    // Statements first; any file too, as the import road also picks the reader by content.
    return QFileDialog::getOpenFileName(parent, L10n::mac_import_statement(), QString(),
                                        MacDropZone::fileFilters().join(QStringLiteral(";;")));
}

constexpr int symbolSize = 40;

} // namespace

// Ends with refreshSymbol(), since the symbol label is created without a picture. Accepting drops
// has to be switched on here, or Qt would send the widget none of the drag events handled below.
MacDropZone::MacDropZone(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(L10n::mac_import_drop(), this))
    , m_choose(new QPushButton(L10n::mac_import_choose(), this))
{
    setObjectName(QStringLiteral("dropZone"));
    setAcceptDrops(true);
    m_symbol->setObjectName(QStringLiteral("dropZoneSymbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_text->setObjectName(QStringLiteral("dropZoneText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    m_choose->setObjectName(QStringLiteral("dropZoneChoose"));
    m_choose->setAutoDefault(false);
    connect(m_choose, &QPushButton::clicked, this, &MacDropZone::choose);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    layout->addWidget(m_choose, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    refreshSymbol();
}

// Each entry has the form "label (patterns)" that Qt's file dialog reads, and chooseWithDialog()
// joins them with the double semicolon it splits on.
QStringList MacDropZone::fileFilters()
{
    return {L10n::string(u"mac_import_filter_statements") + QStringLiteral(" (") + StatementFormat::fileNamePatterns()
                + QLatin1Char(')'),
            L10n::string(u"mac_import_filter_all") + QStringLiteral(" (*)")};
}

void MacDropZone::setChooser(Chooser chooser)
{
    chooserSlot() = std::move(chooser);
}

// Covers a null pointer, data without URLs and an empty URL list with the same empty answer, so
// callers test just the returned path. If the first item is a web link, the drop is refused even
// when a local file follows it.
QString MacDropZone::firstLocalFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return {};
    // Only the first item counts; the others of the same drop are left.
    const QUrl url = mime->urls().first();
    if (!url.isLocalFile())
        return {};
    return url.toLocalFile();
}

void MacDropZone::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of its 1.5 width, 0.75, is taken off every side;
    // otherwise the outer half of the stroke would be clipped.
    const qreal line = 1.5;
    // Drawn inside the edge.
    const QRectF frame = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    const QColor accent = AppTheme::gradientStart();
    if (m_targeted) {
        QColor fill = accent;
        fill.setAlphaF(0.08f);
        painter.fillPath(path, fill);
    }
    QColor stroke = m_targeted ? accent : palette().color(QPalette::WindowText);
    if (!m_targeted)
        stroke.setAlphaF(0.35f);
    // Dividing by the width below turns pixels into pen units: 6 / 1.5 is 4 units for a dash and 4
    // / 1.5 about 2.67 for a gap.
    QPen pen(stroke, line, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Dash lengths are in units of the line width.
    pen.setDashPattern({6 / line, 4 / line});
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.drawPath(path);
}

void MacDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (firstLocalFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

// Repeats the test of the enter event for each move but leaves the highlight alone, as it was set
// on entry.
void MacDropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (firstLocalFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MacDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setTargeted(false);
    event->accept();
}

// A drop ends the drag without a leave event, so the highlight is taken off here first, even when
// the drop is then refused.
void MacDropZone::dropEvent(QDropEvent *event)
{
    Q_ASSERT(QThread::currentThread() == thread());
    setTargeted(false);
    const QString path = firstLocalFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT fileChosen(path);
}

// The tint is painted into the pixmap, so a new palette does not reach it by itself; the picture
// has to be made again.
void MacDropZone::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshSymbol();
}

// Does nothing for an unchanged state. Otherwise the symbol gets a new picture and update() asks
// for a repaint, because the frame is drawn from the flag.
void MacDropZone::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    refreshSymbol();
    update();
}

void MacDropZone::refreshSymbol()
{
    // Tinted: the accent colour while targeted, a faint text colour otherwise.
    QColor tint = m_targeted ? AppTheme::gradientStart() : palette().color(QPalette::WindowText);
    if (!m_targeted)
        tint.setAlphaF(0.3f);
    m_symbol->setPixmap(SymbolIcons::tinted(m_targeted ? u"arrow.down.doc.fill" : u"arrow.down.doc", symbolSize, tint));
    m_symbol->setProperty("symbolName", m_targeted ? QStringLiteral("arrow.down.doc.fill") : QStringLiteral("arrow.down.doc"));
}

// The top-level window is passed as parent, so a dialog belongs to the whole sheet. An empty path
// means the user cancelled, and no signal follows.
void MacDropZone::choose()
{
    const Chooser &chooser = chooserSlot();
    const QString path = chooser ? chooser(window()) : chooseWithDialog(window());
    if (path.isEmpty())
        return;
    Q_EMIT fileChosen(path);
}
