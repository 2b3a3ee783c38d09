/*
 * Checks the size, position and text handling of MacEmptyState, plus a few values of MacCard, on
 * real widgets. The layout tests build a view, size it, show it and wait until it is exposed,
 * because label geometry is not settled before the layout has run. They then fetch the labels by
 * object name through part() and measure them. No state is shared between tests.
 */
#include "widgets/MacCard.h"
#include "widgets/MacEmptyState.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

class TestMacEmptyState : public QObject
{
    Q_OBJECT

private:
    // findChild() searches the whole tree below the view and gives null if no QLabel carries the
    // name, so these strings must match the object names the widget sets.
    static QLabel *part(const MacEmptyState &view, const char *name)
    {
        return view.findChild<QLabel *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void longDetailWrapsWithin320AndStaysCentred()
    {
        const QString detail = QStringLiteral("Add a bank account to see its balance here. ").repeated(8);
        MacEmptyState view(QStringLiteral("wallet.bifold"), QStringLiteral("No accounts"), detail);
        view.resize(1000, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QLabel *label = part(view, "emptyStateDetail");
        QVERIFY(label->wordWrap());
        QCOMPARE(label->width(), MacEmptyState::detailWidth);
        QVERIFY(label->height() > 3 * label->fontMetrics().height());
        // QRect::center() rounds down: 320 pixels starting at x 340 end at 659, giving 499 against
        // 1000 / 2 = 500, hence the tolerance of one.
        QVERIFY(qAbs(label->geometry().center().x() - view.width() / 2) <= 1);
        QCOMPARE(label->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // The group sits in the middle of the area, not at its top.
        const int top = part(view, "emptyStateSymbol")->geometry().top();
        const int bottom = label->geometry().bottom();
        QVERIFY(qAbs((top + bottom) / 2 - view.height() / 2) <= 2);
    }

    void narrowAreaNarrowsTheDetail()
    {
        MacEmptyState view(QStringLiteral("wallet.bifold"), QStringLiteral("No accounts"),
                           QStringLiteral("A detail line long enough to need more than two hundred pixels of width."));
        // The window is narrower than the 320 pixels of a full detail line, so the label has to
        // follow the window less its padding.
        view.resize(300, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel *label = part(view, "emptyStateDetail");
        QCOMPARE(label->width(), 300 - 2 * MacEmptyState::padding);
    }

    void shortDetailKeepsItsWidth()
    {
        MacEmptyState view(QStringLiteral("wallet.bifold"), QStringLiteral("No accounts"), QStringLiteral("Add one."));
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLabel *label = part(view, "emptyStateDetail");
        QVERIFY(label->width() < MacEmptyState::detailWidth);
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        QVERIFY(qAbs(label->geometry().center().x() - view.width() / 2) <= 1);
    }

    void emptyTextsAreStillLaidOut()
    {
        MacEmptyState view(QStringLiteral("book"), QString(), QString());
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const char *name : {"emptyStateSymbol", "emptyStateTitle", "emptyStateDetail"}) {
            QLabel *label = part(view, name);
            // The null check comes first, and a failed QVERIFY2 leaves the test, so the height
            // check below never sees a null label.
            QVERIFY2(label && label->isVisible(), name);
            QVERIFY2(label->height() > 0, name);
        }
        QVERIFY(part(view, "emptyStateTitle")->geometry().top() > part(view, "emptyStateSymbol")->geometry().bottom());
    }

    void textIsPlain()
    {
        MacEmptyState view(QStringLiteral("book"), QStringLiteral("<b>x</b>"), QStringLiteral("<i>y</i>"));
        QCOMPARE(part(view, "emptyStateTitle")->textFormat(), Qt::PlainText);
        QCOMPARE(part(view, "emptyStateDetail")->textFormat(), Qt::PlainText);
        QCOMPARE(view.title(), QStringLiteral("<b>x</b>"));
    }

    void cardPadsItsBody()
    {
        MacCard card;
        QCOMPARE(card.cornerRadius(), MacCard::radius);
        QCOMPARE(card.body()->contentsMargins(), QMargins(16, 16, 16, 16));
        MacCard small(nullptr, MacCard::smallRadius);
        QCOMPARE(small.cornerRadius(), 10);
        QVERIFY(MacCard::borderColour(&card).alphaF() < 0.15);
    }
};

QTEST_MAIN(TestMacEmptyState)
#include "tst_MacEmptyState.moc"
