/*
 * Adds a dialog's foot and wires its Close button to reject(), the same way out as Escape; the
 * returned label is the caller's handle for later messages.
 */
#include "client/ui/pages/loadout/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vardant::ui {

QLabel* add_status_and_close(QDialog& dialog, QVBoxLayout& layout) {
    auto* status = new QLabel;
    status->setWordWrap(true);
    layout.addWidget(status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    layout.addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return status;
}

}  // namespace vardant::ui
