/*
 * Supplies the colours and gradients and dresses widgets as cards. The backgrounds and isDark()
 * read the application palette at each call, while the accent, income and expense colours are
 * fixed.
 */
#include "widgets/AppTheme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QWidget>

QColor AppTheme::gradientStart() { return QColor::fromRgbF(0.25f, 0.47f, 0.85f); }
QColor AppTheme::gradientEnd() { return QColor::fromRgbF(0.40f, 0.65f, 0.95f); }
QColor AppTheme::income() { return QColor::fromRgbF(0.20f, 0.70f, 0.45f); }
QColor AppTheme::expense() { return QColor::fromRgbF(0.95f, 0.55f, 0.25f); }
QColor AppTheme::cardBackground() { return QApplication::palette().color(QPalette::Base); }
QColor AppTheme::secondaryBackground() { return QApplication::palette().color(QPalette::Window); }

// lightness() runs from 0 to 255, so 128 splits the range in half.
bool AppTheme::isDark()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

QLinearGradient AppTheme::headerGradient()
{
    // The points are fractions of the painted shape, so one gradient fits any size: (0, 0) is its
    // top left, (1, 1) its bottom right.
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, gradientStart());
    gradient.setColorAt(1, gradientEnd());
    return gradient;
}

QLinearGradient AppTheme::incomeGradient()
{
    QLinearGradient gradient(0, 0.5, 1, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor faded = income();
    faded.setAlphaF(0.7f);
    gradient.setColorAt(0, income());
    gradient.setColorAt(1, faded);
    return gradient;
}

QLinearGradient AppTheme::expenseGradient()
{
    QLinearGradient gradient(0, 0.5, 1, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, expense());
    gradient.setColorAt(1, QColor::fromRgbF(0.95f, 0.35f, 0.25f));
    return gradient;
}

QColor AppTheme::cardShadow(bool dark)
{
    return QColor::fromRgbF(0, 0, 0, dark ? 0.3f : 0.08f);
}

// Colours are fixed at the time of the call, so call it again after a palette change;
// setGraphicsEffect() then deletes the earlier shadow.
void AppTheme::applyCardStyle(QWidget *widget, Card kind)
{
    const bool dark = isDark();
    widget->setAutoFillBackground(false);
    // Lets a plain QWidget subclass paint the background given by its style sheet.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // The rule selects by object name, so set the name first. It keeps children with other names
    // from taking on the card's background.
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                              .arg(widget->objectName(), cardBackground().name())
                              .arg(cardRadius));
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    if (kind == Card::card) {
        shadow->setColor(cardShadow(dark));
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 4);
    } else {
        shadow->setColor(QColor::fromRgbF(0, 0, 0, dark ? 0.2f : 0.05f));
        shadow->setBlurRadius(4);
        shadow->setOffset(0, 2);
    }
    widget->setGraphicsEffect(shadow);
}
