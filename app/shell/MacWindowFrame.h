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
// demonstration the window gets a fixed size instead. GUI thread.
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
    };

    static QString toText(const QRect &rect);
    // None for a text that is not of that form.
    static std::optional<QRect> fromText(const QString &text);
    // "1440x900" → 1440×900; anything that is not exactly two numbers → 1280×800.
    static QSize demoSize(const std::optional<QString> &argument);
    // The demo frame (20 right of and 20 below the top-left of the available area), else
    // a saved, non-empty frame that meets a screen, else the whole available area; none
    // when there is no screen at all.
    static std::optional<QRect> choose(const Inputs &inputs);

    // Restores `window`'s frame now and saves it after every later move or resize.
    static MacWindowFrame *attach(QWidget *window, SettingsStore &settings, const QStringList &launchArguments);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MacWindowFrame(QWidget *window, SettingsStore &settings);
    void save();

    QWidget *m_window;
    SettingsStore &m_settings;
};
