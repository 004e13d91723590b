/*
 * Shows the saved import and the server's inventory as cards side by side and records which of the
 * two the user keeps. The constructor builds the whole window; both choosing buttons lead to
 * choose(), which stores their code and then closes the dialog as accepted. Cancel goes to
 * reject() and leaves the code at its initial 0. Callers therefore read result_code() once the
 * dialog has finished.
 */
#include "client/ui/dialogs/inventory/inventory_conflict_dialog.h"

#include "client/core/numbers.h"
#include "client/ui/dialogs/dialog_look.h"
#include "client/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardant::ui {
namespace {

// `caption` names the card by the word of the button that keeps it.
QFrame* card(const QString& caption, const QString& title, int64_t count, const QString& note,
             QWidget* parent) {
    // The frame belongs to `parent`, and the layout and labels made below belong to the frame, so
    // the caller only has to place the returned card.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("conflictCard"));
    // QLabel derives from QFrame, so a plain QFrame selector would also draw the border around
    // every label in the card. The object name limits that rule to the frame itself.
    frame->setStyleSheet(
        QStringLiteral("QFrame#conflictCard { background-color: %1; border: 1px solid %2;"
                       " border-radius: 6px; } QLabel { color: %3; font-size: 13px; }")
            .arg(theme::css(theme::PRIMARY), theme::css(theme::BORDER), theme::css(theme::TEXT)));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(
        make_plain_label(caption,
                         QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: bold; }")
                             .arg(theme::css(theme::ACCENT)),
                         frame));
    layout->addWidget(make_plain_label(title, QStringLiteral("font-weight: bold;"), frame));
    layout->addWidget(make_plain_label(
        QStringLiteral("%1 items").arg(QString::fromStdString(format_grouped(count))), QString(), frame));
    layout->addWidget(make_plain_label(
        note, QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(theme::css(theme::TEXT_MUTED)),
        frame));
    return frame;
}

}  // namespace

InventoryConflictDialog::InventoryConflictDialog(int64_t offline_count, const QString& offline_date,
                                                 std::optional<int64_t> online_count, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Inventory Conflict"));
    setMinimumWidth(420);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(theme::css(theme::SECONDARY)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_plain_label(
        QStringLiteral("Pending Offline Import"),
        QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(theme::css(theme::TEXT)), this));
    auto* explanation = make_plain_label(
        QStringLiteral("You have a locally saved inventory import that hasn't been synced yet.\n"
                       "Choose how to proceed:"),
        QStringLiteral("color: %1; font-size: 13px;").arg(theme::css(theme::TEXT_MUTED)), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    // The cards stand in the order of the buttons below them, each captioned
    // with its button's word, so "Use Online" reads as keeping the server's.
    auto* cards = new QHBoxLayout();
    // The test is for presence, not for the number: a server count of 0 still gets its card, while
    // an unread count leaves the offline card alone in the row.
    if (online_count)
        cards->addWidget(card(QStringLiteral("Online"), QStringLiteral("Server Inventory"), *online_count,
                              QStringLiteral("Currently on server"), this));
    cards->addWidget(card(QStringLiteral("Offline"), QStringLiteral("Local Import"), offline_count,
                          QStringLiteral("Saved %1").arg(offline_date), this));
    layout->addLayout(cards);

    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    use_online_ = new QPushButton(QStringLiteral("Use Online"), this);
    use_online_->setToolTip(QStringLiteral("Discard local import and keep server inventory"));
    use_offline_ = new QPushButton(QStringLiteral("Use Offline"), this);
    use_offline_->setToolTip(QStringLiteral("Upload local import to replace server inventory"));
    use_offline_->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                       " border-radius: 4px; padding: 6px 14px; font-weight: bold; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(theme::css(theme::ACCENT), theme::css(theme::MAIN_DARK), theme::css(theme::ACCENT_HOVER)));
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(use_online_);
    buttons->addWidget(use_offline_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(use_online_, &QPushButton::clicked, this, [this] { choose(USE_ONLINE); });
    connect(use_offline_, &QPushButton::clicked, this, [this] { choose(USE_OFFLINE); });
}

// The code is stored before accept(), because accept() emits the dialog's signals and ends exec(),
// and whoever reacts to those must already find the choice. The dialog's own result cannot tell
// the choices apart: it is QDialog::Accepted, which is 1, for both of them, and 1 is also the
// value of USE_OFFLINE.
void InventoryConflictDialog::choose(int code) {
    result_code_ = code;
    accept();
}

}  // namespace vardant::ui
