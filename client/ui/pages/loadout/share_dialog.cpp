/*
 * Keeps the link field in step with the public switch and passes the switch on as public_toggled.
 * Toggling alone does not touch the field: the owner has to call show_link() afterwards, which is
 * where switch and link are brought together.
 */
#include "client/ui/pages/loadout/share_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/ui/outside_text.h"
#include "client/ui/pages/loadout/dialog_parts.h"

namespace vardant::ui {

LoadoutShareDialog::LoadoutShareDialog(bool is_public, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Share Loadout"));
    auto* layout = new QVBoxLayout(this);
    public_ = new QCheckBox(QStringLiteral("Public link"));
    // Done before the connect, so opening with the box ticked is not reported as a toggle.
    public_->setChecked(is_public);
    layout->addWidget(public_);
    auto* row = new QHBoxLayout;
    link_ = new QLineEdit;
    link_->setReadOnly(true);
    copy_ = new QPushButton(QStringLiteral("Copy"));
    row->addWidget(link_, 1);
    row->addWidget(copy_);
    layout->addLayout(row);
    status_ = add_status_and_close(*this, *layout);
    connect(public_, &QCheckBox::toggled, this, &LoadoutShareDialog::public_toggled);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Copy stays enabled while the box is unticked and the field empty; without this check a
        // click would overwrite the clipboard with empty text.
        if (link_->text().isEmpty()) return;
        // The link is only copied, never opened.
        QGuiApplication::clipboard()->setText(link_->text());
        set_status(QStringLiteral("Copied to clipboard."));
    });
    show_link(QString());
    resize(460, sizeHint().height());
}

// The link is not remembered while unticked, so it has to be passed again after the next tick.
// Copy is disabled in one case only: ticked with no link.
void LoadoutShareDialog::show_link(const QString& link) {
    const bool shown = public_->isChecked() && !link.isEmpty();
    link_->setText(shown ? link : QString());
    link_->setEnabled(shown);
    copy_->setEnabled(shown || !public_->isChecked());
}

void LoadoutShareDialog::set_status(const QString& text) { show_plain(status_, text); }
QString LoadoutShareDialog::status() const { return status_->text(); }

}  // namespace vardant::ui
