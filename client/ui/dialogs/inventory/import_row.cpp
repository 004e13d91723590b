/*
 * Shows one inventory import as a summary line that expands into a table of its changes. The line
 * is built once from the import's JSON; the changes are fetched only when the row is first opened.
 * toggle_expand starts a worker thread that calls the client and posts the outcome back, and
 * on_deltas then fills the table or shows a message. `loaded_` and `loader_` keep reopening the
 * row from repeating a finished or running request, and cleanup waits for the worker for a limited
 * time.
 */
#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/inventory_log.h"

#include "client/api/vardant_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/inventory_utils.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/ui/dialogs/inventory/value_chart_geometry.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vardant::ui {
namespace {

// A record that is not an object, a missing key and a value that is not a string all give an empty
// string, so callers need no checks of their own.
QString text_or_empty(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? qs(found->get<std::string>()) : QString();
}

// A missing or null quantity shows as "-", which keeps it apart from a real 0. Numbers use their
// JSON form, so 5 becomes "5" and 2.5 becomes "2.5". Strings appear without quotes.
QString quantity_text(const Json& change, const char* key) {
    const auto value = change.is_object() ? change.value(key, Json()) : Json();
    if (value.is_null()) return QStringLiteral("-");
    if (value.is_number()) return qs(value.dump());
    return value.is_string() ? qs(value.get<std::string>()) : qs(value.dump());
}

QLabel* styled(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

// Maps a change's `delta_type` to its shown label and colour. The middle kind is "changed" here,
// while the import's summary counts use the key "updated".
const std::pair<const char*, std::pair<const char*, const char*>> kDeltaKinds[] = {
    {"added", {"Added", ADDED_COLOR}},
    {"changed", {"Changed", CHANGED_COLOR}},
    {"removed", {"Removed", REMOVED_COLOR}}};

}  // namespace

// `total_value` is consulted only when `estimated_value` gives no number. An estimate of 0 still
// counts as a value and is shown, whereas an empty result means neither was found.
QString import_value_text(const Json& import_data) {
    auto value = optional_number_member(import_data, "estimated_value");
    if (!value) value = optional_number_member(import_data, "total_value");
    return value ? qs(inventory_utils::format_ped(*value)) + QStringLiteral(" PED") : QString();
}

ImportRow::ImportRow(const Json& import_data, std::shared_ptr<api::VardantClient> client, QWidget* parent)
    : QFrame(parent), import_(import_data), client_(std::move(client)) {
    // The style sheet selects by this name. QLabel and QTableWidget derive from QFrame too, so a
    // rule for plain QFrame would also draw the border around the children.
    setObjectName(QStringLiteral("importRow"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QFrame#importRow { background-color: %1; border: 1px solid %2; border-radius: 4px; }"
                       "QFrame#importRow:hover { background-color: %3; }")
            .arg(QLatin1String(theme::PRIMARY), QLatin1String(theme::BORDER), QLatin1String(theme::HOVER)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);

    // The summary sits in a widget of its own because mousePressEvent tests clicks against its
    // area and line_texts collects its direct child labels.
    line_ = new QWidget(this);
    auto* line = new QHBoxLayout(line_);
    line->setContentsMargins(0, 0, 0, 0);
    arrow_ =
        styled(QStringLiteral("▶"),
               QStringLiteral("color: %1; font-size: 10px;").arg(QLatin1String(theme::TEXT_MUTED)), line_);
    arrow_->setFixedWidth(14);
    line->addWidget(arrow_);

    // The date falls back in steps: the formatted time, then the raw string if import_time_text
    // gives nothing, and "?" if there is no string at all.
    QString date = QStringLiteral("?");
    if (import_.is_object() && import_.contains("imported_at") && import_["imported_at"].is_string()) {
        const std::string at = import_["imported_at"].get<std::string>();
        date = qs(import_time_text(at).value_or(at));
    }
    line->addWidget(styled(
        date, QStringLiteral("color: %1; font-size: 13px; font-weight: 500;").arg(QLatin1String(theme::TEXT)),
        line_));
    // Without a count the line reads "0 items"; a fractional number loses its fraction in the
    // cast.
    const auto count = optional_number_member(import_, "item_count");
    line->addWidget(
        styled(qs(format_grouped(static_cast<int64_t>(count.value_or(0)))) + QStringLiteral(" items"),
               QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)), line_));
    if (const QString value = import_value_text(import_); !value.isEmpty())
        line->addWidget(styled(
            value, QStringLiteral("color: %1; font-size: 13px;").arg(QLatin1String(theme::TEXT)), line_));
    if (const auto unknown = optional_number_member(import_, "unknown_value"); unknown && *unknown > 0) {
        line->addWidget(styled(
            QStringLiteral("(+%1 unknown)").arg(qs(inventory_utils::format_ped(*unknown))),
            QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(theme::TEXT_MUTED)), line_));
    }
    line->addStretch(1);
    const Json summary = import_.is_object() ? import_.value("summary", Json()) : Json();
    const std::tuple<const char*, const char*, const char*> counts[] = {
        {"added", "+", ADDED_COLOR}, {"updated", "~", CHANGED_COLOR}, {"removed", "-", REMOVED_COLOR}};
    // Counts that are missing, zero or negative get no label: added 3, updated 0 and removed 1
    // show only "+3" and "-1".
    for (const auto& [key, sign, color] : counts) {
        const auto n = optional_number_member(summary, key);
        if (!n || *n <= 0) continue;
        line->addWidget(
            styled(QString::fromUtf8(sign) + qs(format_grouped(static_cast<int64_t>(*n))),
                   QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(QLatin1String(color)),
                   line_));
    }
    layout->addWidget(line_);

    changes_ = new QWidget(this);
    auto* changes = new QVBoxLayout(changes_);
    changes->setContentsMargins(20, 4, 0, 0);
    change_status_ = styled(
        {}, QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)), changes_);
    changes->addWidget(change_status_);
    table_ = new QTableWidget(0, 5, changes_);
    table_->setHorizontalHeaderLabels({QStringLiteral("Status"), QStringLiteral("Item"),
                                       QStringLiteral("Old Qty"), QStringLiteral("New Qty"),
                                       QStringLiteral("Container")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for all sections, which would otherwise reset the item column to
    // fit its contents.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumHeight(120);
    table_->setMaximumHeight(250);
    // The table stays hidden until on_deltas has rows for it; until then the status label stands
    // in its place.
    table_->hide();
    changes->addWidget(table_);
    changes_->hide();
    layout->addWidget(changes_);
}

// Gives the texts of the summary line in the order the labels were created, without the arrow.
QStringList ImportRow::line_texts() const {
    QStringList texts;
    for (const QLabel* label : line_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label != arrow_) texts.append(label->text());
    }
    return texts;
}

void ImportRow::mousePressEvent(QMouseEvent* event) {
    // Both positions are in the row's own coordinates. Only the summary line toggles, so a click
    // in the opened details does not collapse the row.
    if (event->button() == Qt::LeftButton && line_->geometry().contains(event->position().toPoint())) {
        toggle_expand();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ImportRow::toggle_expand() {
    expanded_ = !expanded_;
    arrow_->setText(expanded_ ? QStringLiteral("▼") : QStringLiteral("▶"));
    changes_->setVisible(expanded_);
    // Collapsing needs no data, and a row already loaded just shows its existing contents again.
    if (!expanded_ || loaded_) return;
    const Json id = import_.is_object() ? import_.value("id", Json()) : Json();
    // `loaded_` stays false here, so each later opening checks the ID again and shows the same
    // message.
    if (id.is_null()) {
        show_plain(change_status_, QStringLiteral("No import ID."));
        change_status_->show();
        return;
    }
    // If the row is closed and reopened while the worker is still running, that request goes on
    // and its result will be used.
    if (loader_.valid() && loader_.alive()) return;
    show_plain(change_status_, QStringLiteral("Loading..."));
    change_status_->show();
    // The row may be destroyed while the request runs. The worker therefore carries only this
    // guarded pointer, along with its own copy of the ID and a shared hold on the client.
    QPointer<ImportRow> row(this);
    loader_ = start_thread(
        "inv-deltas",
        [client = client_, row, id] {
            // Each failure is turned into text: a missing result and an unknown exception give a
            // fixed message, a standard exception its own. Nothing is thrown out of the thread
            // function.
            std::optional<Json> deltas;
            QString error;
            try {
                deltas = client->get_import_deltas(id);
                if (!deltas) error = QStringLiteral("Failed to load details.");
            } catch (const std::exception& failure) {
                inventory_history_log().error("DeltaLoader error: {}", failure.what());
                error = QString::fromUtf8(failure.what());
            } catch (...) {
                error = QStringLiteral("Failed to load details.");
            }
            // The worker touches no widget itself. The row pointer is tested inside the posted
            // callback, just before use, so a result for a destroyed row is dropped.
            vardant::post_to_gui([row, deltas = std::move(deltas), error] {
                if (row) row->on_deltas(deltas, error);
            });
        },
        true);
}

void ImportRow::on_deltas(const std::optional<Json>& deltas, const QString& error) {
    // Set before the outcome is examined, so a failure or an empty list also counts as loaded and
    // reopening the row shows the same message without a new request.
    loaded_ = true;
    if (!error.isEmpty() || !deltas || !deltas->is_array()) {
        show_plain(change_status_, error.isEmpty() ? QStringLiteral("Failed to load.") : error);
        return;
    }
    if (deltas->empty()) {
        show_plain(change_status_, QStringLiteral("No changes recorded."));
        return;
    }
    // The pointers refer to elements of `deltas`, which outlives this function's use of them, so
    // sorting does not copy the JSON records.
    std::vector<const Json*> sorted;
    for (const Json& change : *deltas) sorted.push_back(&change);
    // Names are compared by their UTF-8 bytes, so "Zinc" comes before "apple" and entries without
    // a name come first. Changes with equal names keep the order in which they arrived.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return text_or_empty(*a, "item_name").toStdString() < text_or_empty(*b, "item_name").toStdString();
    });
    change_status_->hide();
    // The rows must exist before setItem can place anything in them.
    table_->setRowCount(static_cast<int>(sorted.size()));
    for (int i = 0; i < static_cast<int>(sorted.size()); ++i) {
        const Json& change = *sorted[static_cast<std::size_t>(i)];
        const QString type = text_or_empty(change, "delta_type");
        // A type missing from kDeltaKinds is shown as received, in the normal text colour.
        QString status = type;
        QString color = QLatin1String(theme::TEXT);
        for (const auto& [key, shown] : kDeltaKinds) {
            if (type == QLatin1String(key)) {
                status = QString::fromUtf8(shown.first);
                color = QLatin1String(shown.second);
            }
        }
        auto* status_item = new QTableWidgetItem(status);
        status_item->setForeground(QColor(color));
        // The table takes ownership of each item it is given.
        table_->setItem(i, 0, status_item);
        table_->setItem(i, 1, new QTableWidgetItem(text_or_empty(change, "item_name")));
        table_->setItem(i, 2, new QTableWidgetItem(quantity_text(change, "old_quantity")));
        table_->setItem(i, 3, new QTableWidgetItem(quantity_text(change, "new_quantity")));
        table_->setItem(i, 4, new QTableWidgetItem(text_or_empty(change, "container")));
    }
    table_->show();
}

// Does nothing if no load was ever started. The wait is limited to 1000 ms, so a slow request
// cannot hold up the caller for longer; a result arriving after the row is gone is discarded by
// the check in toggle_expand.
void ImportRow::cleanup() {
    if (loader_.valid()) loader_.join_for(std::chrono::milliseconds(1000));
}

}  // namespace vardant::ui
