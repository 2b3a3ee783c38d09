#pragma once

#include <QObject>

// The desktop's stand-in for the system's widget centre: asking it to reload the widgets'
// timelines is a process-wide signal that a widget host (or a test) may follow; the
// snapshot itself lives in the settings suite the widgets read. GUI thread.
class WidgetCenter : public QObject
{
    Q_OBJECT

public:
    static WidgetCenter &shared();
    void reloadAllTimelines() { Q_EMIT timelinesReloadRequested(); }

Q_SIGNALS:
    void timelinesReloadRequested();

private:
    WidgetCenter() = default;
};
