#include "sheets/ComingSoonSheet.h"

#include "localization/L10n.h"
#include "widgets/ComingSoonView.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

ComingSoonSheet::ComingSoonSheet(const QString &title, const QString &symbol, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("comingSoonSheet"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new ComingSoonView(title, symbol, this));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(L10n::done(), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setFixedSize(460, 300);
}
