/*
 * Lays out the import dialog and turns its two buttons into requests, without reading a file or
 * contacting a server itself. Fetch hands over the typed text, the file button asks for a file,
 * and whoever is connected reports back through set_status and can switch Fetch off while a
 * request is out.
 */
#include "client/ui/pages/loadout/import_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/ui/outside_text.h"
#include "client/ui/pages/loadout/dialog_parts.h"

namespace vardant::ui {

LoadoutImportDialog::LoadoutImportDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import Loadout"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Import from a JSON file or paste a share code / URL:")));
    auto* row = new QHBoxLayout;
    code_ = new QLineEdit;
    code_->setPlaceholderText(QStringLiteral("Share code or URL (e.g. a1b2c3d4e5)"));
    fetch_ = new QPushButton(QStringLiteral("Fetch"));
    row->addWidget(code_, 1);
    row->addWidget(fetch_);
    layout->addLayout(row);
    file_ = new QPushButton(QStringLiteral("Import from File..."));
    layout->addWidget(file_);
    status_ = add_status_and_close(*this, *layout);
    // The text goes out unparsed; the receiver picks the share code out of it.
    connect(fetch_, &QPushButton::clicked, this, [this] { emit fetch_requested(code_->text()); });
    connect(file_, &QPushButton::clicked, this, &LoadoutImportDialog::file_requested);
    resize(460, sizeHint().height());
}

void LoadoutImportDialog::set_status(const QString& text) { show_plain(status_, text); }
QString LoadoutImportDialog::status() const { return status_->text(); }
void LoadoutImportDialog::set_fetch_enabled(bool enabled) { fetch_->setEnabled(enabled); }

}  // namespace vardant::ui
