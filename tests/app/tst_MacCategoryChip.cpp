#include "core/Color.h"
#include "ledger/CategoryChipDelegate.h"
#include "ledger/TransactionTableModel.h"
#include "model/AnyCategory.h"
#include "model/TransactionCategory.h"
#include "widgets/MacCategoryChip.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

namespace {

// The light palette of the platform style, and a dark one as a dark desktop gives it.
QPalette palette(bool dark)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        palette.setColor(QPalette::Base, QColor(30, 30, 30));
        palette.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
        palette.setColor(QPalette::Window, QColor(40, 40, 40));
        palette.setColor(QPalette::Highlight, QColor(10, 95, 200));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    return palette;
}

} // namespace

class TestMacCategoryChip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every built-in colour and a few custom ones, on the light and the dark palette.
    void readableOnItsRow_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            for (TransactionCategory category : allCases<TransactionCategory>())
                QTest::addRow("%s%s", qPrintable(rawValue(category)), dark ? ", dark" : "")
                    << AnyCategory::builtIn(category).color() << dark;
            for (const char *custom : {"#FFD60A", "#FFFFFF", "#000000", "#308CC6", "#34C759"})
                QTest::addRow("custom %s%s", custom, dark ? ", dark" : "") << QColor(QString::fromLatin1(custom)) << dark;
        }
    }
    void readableOnItsRow()
    {
        QFETCH(QColor, color);
        QFETCH(bool, dark);
        const QPalette colors = palette(dark);

        // On a selected row: an opaque capsule, whatever the selection's colour, and the
        // name at 4.5:1 on it.
        const MacCategoryChip::Colors selected = MacCategoryChip::colors(color, colors, true);
        QCOMPARE(selected.fill.alphaF(), 1.0f);
        QVERIFY2(contrastRatio(selected.text, selected.fill) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2").arg(selected.text.name(), selected.fill.name())));

        // On a plain row, on either of the alternating backgrounds.
        const MacCategoryChip::Colors plain = MacCategoryChip::colors(color, colors, false);
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
            const QColor behind = compositeOver(plain.fill, colors.color(role));
            QVERIFY2(contrastRatio(plain.text, behind) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2").arg(plain.text.name(), behind.name())));
        }
    }

    // The table's cell as drawn on a selected row: around the name lies the capsule's
    // colour, not the selection's, and the name is drawn in its readable colour.
    void selectedCellAsDrawn_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("savings") << "savings";
        QTest::newRow("utilities") << "utilities";
        QTest::newRow("groceries") << "groceries";
    }
    void selectedCellAsDrawn()
    {
        QFETCH(QString, raw);
        const AnyCategory category = *AnyCategory::fromRawValue(raw, {});
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("Savings & Investments"));
        model.setData(model.index(0, 0), category.color(), TransactionTableModel::chipColorRole);
        QTableView view;
        view.setModel(&model);
        CategoryChipDelegate delegate;
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(0, 0, 220, 28);
        option.state |= QStyle::State_Selected | QStyle::State_Enabled | QStyle::State_Active;
        option.palette = palette(false);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(option.palette.color(QPalette::Highlight));
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        const MacCategoryChip::Colors expected = MacCategoryChip::colors(category.color(), option.palette, true);
        // The capsule starts 6 pixels in; a little further in, before the name, is its fill.
        const QColor fill = image.pixelColor(6 + 5, 14);
        QVERIFY2(contrastRatio(fill, expected.fill) < 1.05, qPrintable(fill.name()));
        QVERIFY(contrastRatio(fill, option.palette.color(QPalette::Highlight)) > 1.5);
        // The strongest ink along the middle line is the name's, in its readable colour
        // (antialiasing leaves thin strokes a little short of it).
        double best = 1;
        for (int x = 14; x < 200; ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, 14), fill));
        QVERIFY2(best >= 0.85 * contrastRatio(expected.text, expected.fill), qPrintable(QString::number(best)));
    }
};

QTEST_MAIN(TestMacCategoryChip)
#include "tst_MacCategoryChip.moc"
