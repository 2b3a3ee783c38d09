#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;
class QPushButton;

// The import sheet's first screen: a dashed area that takes one dropped statement file,
// and a button that opens the file chooser instead. It hands the file's local path on
// through fileChosen() and does nothing else: no reading, no message. GUI thread.
class MacDropZone : public QWidget
{
    Q_OBJECT

public:
    // Asks for one file of any type; an empty text when cancelled.
    using Chooser = std::function<QString(QWidget *parent)>;

    explicit MacDropZone(QWidget *parent = nullptr);

    // The chooser the button opens (tests put their own); none restores the file dialog.
    static void setChooser(Chooser chooser);
    // The file types the chooser offers, in order: the statement files, then every file.
    static QStringList fileFilters();
    // The local path of the first URL when it is a local file; empty otherwise.
    static QString firstLocalFile(const QMimeData *mime);

    bool isTargeted() const { return m_targeted; }
    QPushButton *chooseButton() const { return m_choose; }
    QLabel *symbol() const { return m_symbol; }

Q_SIGNALS:
    // At most once per drop or pick.
    void fileChosen(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setTargeted(bool targeted);
    void refreshSymbol();
    void choose();

    QLabel *m_symbol;
    QLabel *m_text;
    QPushButton *m_choose;
    bool m_targeted = false;
};
