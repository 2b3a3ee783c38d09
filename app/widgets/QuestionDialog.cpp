#include "widgets/QuestionDialog.h"

#include "localization/L10n.h"

#include <QMessageBox>
#include <QPalette>
#include <QPushButton>

QMessageBox *QuestionDialog::ask(QWidget *anchor, const Question &question, std::function<void()> onAction,
                                 std::function<void()> onClosed)
{
    auto *box = new QMessageBox(anchor ? anchor->window() : nullptr);
    box->setObjectName(question.objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(question.destructive ? QMessageBox::Warning : QMessageBox::Question);
    box->setText(question.title);
    if (!question.message.isEmpty())
        box->setInformativeText(question.message);
    QPushButton *action = box->addButton(question.actionText, question.destructive ? QMessageBox::DestructiveRole
                                                                                    : QMessageBox::AcceptRole);
    action->setObjectName(QStringLiteral("questionAction"));
    if (question.destructive) {
        QPalette palette = action->palette();
        palette.setColor(QPalette::ButtonText, QColor(0xD7, 0x26, 0x1E));
        action->setPalette(palette);
    }
    QPushButton *cancel = box->addButton(question.cancelText.isEmpty() ? L10n::cancel() : question.cancelText,
                                         QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("questionCancel"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(question.destructive && !question.actionIsDefault ? cancel : action);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, action, onAction = std::move(onAction), onClosed = std::move(onClosed)] {
                         if (box->clickedButton() == action && onAction)
                             onAction();
                         if (onClosed)
                             onClosed();
                     });
    box->open();
    return box;
}
