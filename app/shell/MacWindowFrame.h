#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
class SettingsStore;

// Keeps a main window's place and size across launches under "mac.mainWindowFrame", as
// "{{x, y}, {w, h}}" in Qt's screen coordinates (origin top left). In the screenshot
// demonstration the window gets a fixed size instead. A window opened while another is
// open is cascaded from that one (down and right by a title bar) rather than put on the
// saved frame, where it would hide exactly behind or over it. GUI thread.
class MacWindowFrame : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *frameKey = "mac.mainWindowFrame";
    static constexpr const char *windowSizeArgument = "-ScreenshotWindowSize";

    struct Inputs
    {
        bool demo = false;
        std::optional<QString> demoSize;     // the argument after windowSizeArgument
        std::optional<QString> saved;        // the stored text
        QList<QRect> availableScreens;       // every screen's available area
        std::optional<QRect> windowScreen;   // the available area of the window's screen
        std::optional<QRect> cascadeFrom;    // the frame of the open window to cascade from
        int cascadeStep = defaultCascadeStep;
        QSize minimumSize;                   // the window's own minimum
    };

    static constexpr int defaultCascadeStep = 28;

    static QString toText(const QRect &rect);
    // None for a text that is not of that form.
    static std::optional<QRect> fromText(const QString &text);
    // "1440x900" → 1440×900; anything that is not exactly two numbers → 1280×800.
    static QSize demoSize(const std::optional<QString> &argument);
    // With another window open, cascade(); else the demo frame (20 right of and 20 below
    // the top-left of the available area), else a saved, non-empty frame that meets a
    // screen, else the whole available area; none when there is no screen at all.
    static std::optional<QRect> choose(const Inputs &inputs);
    // `from` moved down and right by `step`, made smaller to stay on `area` but not below
    // `minimum`; when it still leaves the area it starts again at the area's top left,
    // unless it is larger than the area or `from` is within a step of that corner.
    static QRect cascade(const QRect &from, const QRect &area, int step, const QSize &minimum);

    // Restores `window`'s frame now, or cascades it from `openWindow` when that is given,
    // and saves the frame after every move or resize once the window is on screen.
    static MacWindowFrame *attach(QWidget *window, SettingsStore &settings, const QStringList &launchArguments,
                                  const QWidget *openWindow = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacWindowFrame(QWidget *window, SettingsStore &settings);
    void save();

    QWidget *m_window;
    SettingsStore &m_settings;
    bool m_shown = false;
};
