/*
 * Builds a modal-ready question with a label, a bounded number box and OK and Cancel, and leaves
 * showing it and reading the box to the caller. Every child belongs to the dialog, so deleting
 * that frees them all.
 */
#include "client/ui/dialogs/number_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QVBoxLayout>

namespace vardant::ui {

QDialog* make_number_dialog(QWidget* parent, const QString& title, const QString& label, double value,
                            double min, double max, int decimals) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(label, dialog);
    text->setObjectName(QStringLiteral("label"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* box = new QDoubleSpinBox(dialog);
    box->setObjectName(QStringLiteral("value"));
    // Decimals and range go before the value, which the box rounds and clamps on entry: under its
    // default maximum of 99.99, 150 would become 99.99.
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setValue(value);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace vardant::ui
