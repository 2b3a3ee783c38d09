#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// The title block of the rules section's panes: a bold title and, when given, a caption
// line below it. GUI thread.
class PaneHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PaneHeader(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                        QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};
