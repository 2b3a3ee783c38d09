/*
 * Builds a dialog with a plain text view and one closing button, and feeds the text to the view in
 * slices. The constructor runs the first pass itself, so the opening part is in place before the
 * dialog can be shown. A zero-interval timer then repeats the pass from the event loop until the
 * read position reaches the end. The passes share the held text and that position.
 */
#include "ledger/MacTextViewer.h"

#include "core/DisplaySafeText.h"
#include "core/UnicodeText.h"
#include "localization/L10n.h"
#include "widgets/SheetLayout.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

MacTextViewer::MacTextViewer(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent), m_text(text), m_view(new QPlainTextEdit(this)), m_filling(new QTimer(this))
{
    setObjectName(QStringLiteral("textViewer"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    resize(560, 480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetLayout::addTitle(layout, title, this);
    m_view->setObjectName(QStringLiteral("textViewerText"));
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->document()->setDocumentMargin(16);
    layout->addWidget(m_view, 1);
    auto *done = new QPushButton(L10n::done(), this);
    done->setObjectName(QStringLiteral("textViewerDone"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    m_filling->setInterval(0);
    connect(m_filling, &QTimer::timeout, this, &MacTextViewer::fillSome);
    fillSome();
}

void MacTextViewer::fillSome()
{
    for (int i = 0; i < piecesPerPass && !isFilled(); ++i) {
        const QStringView rest = QStringView(m_text).sliced(m_next);
        // The prefix can come back empty; the plain cut below then takes at least one unit.
        // Without it m_next would stand still and the timer would keep firing.
        QStringView part = prefixAtCharacterBoundary(rest, piece);
        if (part.isEmpty())
            part = rest.first(std::min<qsizetype>(rest.size(), piece));
        // A piece ends after a word where it can, so that no word is split over two.
        if (part.size() < rest.size()) {
            // In a part of 2000 units a last space at 1990 ends the piece after 1991 units, while
            // one at 300 is ignored, so pieces stay at least half full. No space gives -1 and no
            // cut.
            const qsizetype space = part.lastIndexOf(u' ');
            if (space >= part.size() / 2)
                part = part.first(space + 1);
        }
        m_view->appendPlainText(displaySafe(part.toString()));
        m_next += part.size();
    }
    if (isFilled()) {
        m_filling->stop();
        m_view->moveCursor(QTextCursor::Start);
        // The copy is no longer needed once it is in the view.
        m_text = QString();
        // With the text empty and the position at 0, isFilled() stays true.
        m_next = 0;
    } else if (!m_filling->isActive()) {
        m_filling->start();
    }
}
