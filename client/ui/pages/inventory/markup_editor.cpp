/*
 * Lets the user set or clear one item's markup, and stores the result on a worker thread. The
 * dialog only records a choice and closes; it sends nothing itself. start_markup_saver takes the
 * inner value of that choice, saves or deletes accordingly, and reports back through a callback on
 * the GUI thread. is_permission_error then sorts the error text of a failed save.
 */
#include "client/ui/pages/inventory/markup_editor.h"

#include "client/api/vardant_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/numbers.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardant::ui {

MarkupEditor::MarkupEditor(const QString& item_name, bool absolute, std::optional<double> current,
                           QWidget* parent)
    : QDialog(parent), absolute_(absolute) {
    setWindowTitle(QStringLiteral("Edit Markup"));
    setMinimumWidth(280);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(QLatin1String(theme::SECONDARY)));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    auto* name = new QLabel(this);
    show_plain(name, item_name);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(theme::TEXT)));
    name->setObjectName(QStringLiteral("itemName"));
    layout->addWidget(name);
    auto* hint =
        new QLabel(QStringLiteral("Markup type: %1")
                       .arg(absolute ? QStringLiteral("Absolute (+PED)") : QStringLiteral("Percentage (%)")),
                   this);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)));
    layout->addWidget(hint);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(absolute ? QStringLiteral("+0.00") : QStringLiteral("100.00%"));
    // Without a current markup the field stays empty, and the placeholder shows the expected form.
    if (current) input_->setText(QString::fromStdString(format_shortest(*current)));
    layout->addWidget(input_);

    auto* buttons = new QHBoxLayout();
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("accentButton"));
    save->setDefault(true);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, [this] {
        // This sets the outer optional and leaves the inner one empty, meaning "no markup".
        // Assigning std::nullopt would empty the outer one, which reads as no choice made.
        choice_ = std::optional<double>();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &MarkupEditor::save);
    connect(input_, &QLineEdit::returnPressed, this, &MarkupEditor::save);
}

void MarkupEditor::save() {
    // The result has two layers: an empty outer one means the text cannot be used, so the dialog
    // stays open; an empty inner one is a valid "no markup" and is stored like a number.
    const auto markup = markup_to_save(input_->text().toStdString(), absolute_);
    if (!markup) return;
    choice_ = *markup;
    accept();
}

ThreadHandle start_markup_saver(std::shared_ptr<api::VardantClient> client, int64_t item_id,
                                std::optional<double> markup, std::function<void(bool, QString)> done) {
    // The thread's function holds its own share of the client, so the client outlives the request
    // even if the caller lets go of it.
    return start_thread(
        "inv-markup-save",
        [client = std::move(client), item_id, markup, done = std::move(done)] {
            bool ok = false;
            QString error;
            try {
                // A markup goes out as an array of one entry, and no markup as a delete. If either
                // call throws, ok keeps its false.
                ok = markup ? client->save_inventory_markups(
                                  Json::array({Json{{"item_id", item_id}, {"markup", *markup}}}))
                            : client->delete_inventory_markup(item_id);
                if (!ok) error = QStringLiteral("Save failed");
            } catch (const std::exception& failure) {
                error = QString::fromUtf8(failure.what());
            } catch (...) {
                error = QStringLiteral("Save failed");
            }
            // Success and failure both end here, so `done` is posted once for each run; on success
            // the error is empty.
            vardant::post_to_gui([done, ok, error] { done(ok, error); });
        },
        true);
}

bool is_permission_error(const QString& error) {
    // Only "denied" ignores case: "Access DENIED" matches, while "permission" in lower case alone
    // does not.
    return error.contains(QLatin1String("403")) || error.contains(QLatin1String("Permission")) ||
           error.contains(QLatin1String("denied"), Qt::CaseInsensitive);
}

}  // namespace vardant::ui
