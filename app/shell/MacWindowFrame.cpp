/*
 * Decides where a main window opens and then records where the user puts it. attach() gathers the
 * screens, arguments and stored text into Inputs, choose() picks a frame from them without
 * touching any window, and attach() applies it. Only then is the event filter installed, which
 * stores the geometry on later moves and resizes. The text helpers must stay each other's inverse,
 * or stored frames are ignored at the next launch.
 */
#include "shell/MacWindowFrame.h"

#include "core/SettingsStore.h"
#include "scope/LaunchArguments.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>

QString MacWindowFrame::toText(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> MacWindowFrame::fromText(const QString &text)
{
    // The whole text must match, spaces included, as in "{{-40, 20}, {800, 600}}". Six digits at
    // most keep toInt within range. A zero size passes here and is turned down in choose().
    static const QRegularExpression shape(
        QStringLiteral("^\\{\\{(-?\\d{1,6}), (-?\\d{1,6})\\}, \\{(\\d{1,6}), (\\d{1,6})\\}\\}$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
}

QSize MacWindowFrame::demoSize(const std::optional<QString> &argument)
{
    if (argument) {
        QList<double> numbers;
        // Pieces that are not numbers are dropped before the count, and fractions are cut:
        // "1440.7x900" gives 1440×900. "x900" leaves one number and "0x900" fails the lower bound,
        // so both give the default.
        for (const QString &piece : argument->split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const double value = piece.toDouble(&ok);
            if (ok)
                numbers.append(value);
        }
        if (numbers.size() == 2 && numbers.at(0) >= 1 && numbers.at(1) >= 1 && numbers.at(0) <= 100000
            && numbers.at(1) <= 100000)
            return QSize(int(numbers.at(0)), int(numbers.at(1)));
    }
    return QSize(1280, 800);
}

QRect MacWindowFrame::cascade(const QRect &from, const QRect &area, int step, const QSize &minimum)
{
    QRect moved = from.translated(step, step);
    // QRect's right() is left + width - 1, hence the -1. The outer min means the window only ever
    // shrinks. With an 800×600 window at 184,184, a step of 28 and an area of 1280×800 at 0,0, the
    // bottom becomes 811. A minimum height of 300 lets it shrink to 799; a minimum of 600 keeps
    // 811, which leaves the area, so the window restarts at 0,0.
    moved.setRight(std::min(moved.right(), std::max(area.right(), moved.left() + minimum.width() - 1)));
    moved.setBottom(std::min(moved.bottom(), std::max(area.bottom(), moved.top() + minimum.height() - 1)));
    // Past the edge: the top left again, where that is a place of its own (a window larger
    // than the screen, or one there already, stays offset).
    const bool leavesTheArea = moved.right() > area.right() || moved.bottom() > area.bottom();
    const bool fits = moved.width() <= area.width() && moved.height() <= area.height();
    const bool awayFromTheCorner = from.left() - area.left() >= step || from.top() - area.top() >= step;
    if (leavesTheArea && fits && awayFromTheCorner)
        moved.moveTopLeft(area.topLeft());
    return moved;
}

std::optional<QRect> MacWindowFrame::choose(const Inputs &inputs)
{
    const std::optional<QRect> screen =
        inputs.windowScreen ? inputs.windowScreen
                            : (inputs.availableScreens.isEmpty() ? std::nullopt
                                                                 : std::optional<QRect>(inputs.availableScreens.first()));
    if (inputs.cascadeFrom && screen) {
        // On the screen the open window is on.
        QRect area = *screen;
        // The centre decides for a window that spans two screens; if no screen holds it, the new
        // window's own screen is used.
        for (const QRect &available : inputs.availableScreens) {
            if (available.contains(inputs.cascadeFrom->center())) {
                area = available;
                break;
            }
        }
        return cascade(*inputs.cascadeFrom, area, inputs.cascadeStep, inputs.minimumSize);
    }
    if (inputs.demo && screen)
        return QRect(screen->topLeft() + QPoint(20, 20), demoSize(inputs.demoSize));
    if (inputs.saved) {
        const std::optional<QRect> saved = fromText(*inputs.saved);
        if (saved && !saved->isEmpty()) {
            // Any overlap with a screen is enough, and the frame is returned unchanged. One left
            // on a screen that is no longer connected falls through to the whole area.
            for (const QRect &available : inputs.availableScreens)
                if (available.intersects(*saved))
                    return saved;
        }
    }
    return screen;
}

// The window owns this object as its QObject parent; the settings are held by reference and must
// outlive it.
MacWindowFrame::MacWindowFrame(QWidget *window, SettingsStore &settings)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
    , m_shown(window->isVisible())
{
}

MacWindowFrame *MacWindowFrame::attach(QWidget *window, SettingsStore &settings, const QStringList &launchArguments,
                                       const QWidget *openWindow)
{
    Inputs inputs;
    if (openWindow) {
        inputs.cascadeFrom = openWindow->geometry();
        // One title bar down, where the platform draws one.
        const int titleBar = openWindow->geometry().top() - openWindow->frameGeometry().top();
        // The difference is zero without a drawn title bar, which leaves 28; a bar of 37 gives a
        // step of 37.
        inputs.cascadeStep = std::max(defaultCascadeStep, titleBar);
    }
    inputs.minimumSize = window->minimumSize();
    inputs.demo = LaunchArguments::isScreenshotDemo(launchArguments);
    inputs.demoSize = LaunchArguments::valueAfter(launchArguments, QString::fromLatin1(windowSizeArgument));
    inputs.saved = settings.string(QLatin1String(frameKey));
    for (QScreen *screen : QGuiApplication::screens())
        inputs.availableScreens.append(screen->availableGeometry());
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        inputs.windowScreen = screen->availableGeometry();
    if (const std::optional<QRect> frame = choose(inputs)) {
        // setGeometry would otherwise enlarge the window to its minimum: with a minimum of
        // 1000×700, a frame of 800×900 lowers it to 800×700.
        if (inputs.demo) {
            // The demonstration size wins over the window's own minimum.
            window->setMinimumSize(frame->size().boundedTo(window->minimumSize()));
        }
        window->setGeometry(*frame);
    }
    // Only after the restore, so that restoring writes nothing back.
    auto *frame = new MacWindowFrame(window, settings);
    window->installEventFilter(frame);
    return frame;
}

bool MacWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The move and resize a window gets as it first shows are the frame given here, not
    // the user's: a cascaded window does not become the frame the next launch restores.
    if (watched == m_window && event->type() == QEvent::Show)
        m_shown = true;
    else if (watched == m_window && m_shown && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        save();
    return QObject::eventFilter(watched, event);
}

void MacWindowFrame::save()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacWindowFrame", "used off the GUI thread");
    // geometry() leaves out the title bar, just as setGeometry in attach() does, so the window
    // does not creep by a bar's height at each launch.
    m_settings.setString(QLatin1String(frameKey), toText(m_window->geometry()));
}
