/*
 * Lists past imports page by page under a value chart and a bar of time filters. Each load goes
 * through start_loader(), which fetches on a worker and posts a PageReply back to on_page() on the
 * GUI thread; on_page() then fills the rows, the chart, the status text and the Load More button.
 * A generation number ties replies to the filter they were asked for, and loaded_count_ is the
 * offset of the next page. Changing the filter resets both the rows and that offset and starts
 * over with a first page.
 */
#include "client/ui/dialogs/inventory/inventory_history_dialog.h"
#include "client/ui/dialogs/inventory/inventory_log.h"

#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/ui/dialogs/inventory/import_row.h"
#include "client/ui/dialogs/inventory/value_chart.h"
#include "client/ui/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vardant::ui {
namespace {

QString active_filter_style() {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: white; font-weight: bold; border: none;"
               " border-radius: 4px; padding: 0 10px; }")
        .arg(QLatin1String(theme::ACCENT));
}

QString filter_style() {
    return QStringLiteral(
               "QPushButton { background-color: transparent; color: %1; border: 1px solid %2;"
               " border-radius: 4px; padding: 0 10px; }"
               "QPushButton:hover { background-color: %3; }")
        .arg(QLatin1String(theme::TEXT_MUTED), QLatin1String(theme::BORDER), QLatin1String(theme::HOVER));
}

}  // namespace

// The clock is kept as a reference, so it has to outlive the dialog; the client is shared, and
// running workers hold their own reference to it.
InventoryHistoryDialog::InventoryHistoryDialog(HistoryDialogArgs args)
    : QDialog(args.parent), client_(std::move(args.vardant_client)), clock_(args.clock) {
    setWindowTitle(QStringLiteral("Import History"));
    setMinimumSize(600, 450);
    resize(700, 560);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(QLatin1String(theme::SECONDARY)));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout();
    auto* heading = new QLabel(QStringLiteral("Import History"), this);
    heading->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(QLatin1String(theme::TEXT)));
    top->addWidget(heading);
    top->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    layout->addLayout(top);

    chart_ = new ValueChart(this);
    chart_->hide();
    layout->addWidget(chart_);

    auto* filters = new QHBoxLayout();
    for (std::size_t i = 0; i < TIME_FILTERS.size(); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(TIME_FILTERS[i].label), this);
        button->setFixedHeight(26);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { on_filter_clicked(i); });
        filter_buttons_.push_back(button);
        filters->addWidget(button);
    }
    filters->addStretch(1);
    layout->addLayout(filters);
    // Runs after the loop because it styles the buttons by their index. The initial filter is the
    // last entry, "All", so the first load has no time limit.
    style_filters();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(6);
    // Rows get a layout of their own above the status text and the Load More button, so rows
    // appended later stay above both without any index arithmetic.
    rows_layout_ = new QVBoxLayout();
    rows_layout_->setSpacing(6);
    content_layout->addLayout(rows_layout_);
    status_ = new QLabel(QStringLiteral("Loading..."), content);
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(QLatin1String(theme::TEXT_MUTED)));
    content_layout->addWidget(status_);
    load_more_ = new QPushButton(QStringLiteral("Load More"), content);
    load_more_->hide();
    connect(load_more_, &QPushButton::clicked, this, &InventoryHistoryDialog::load_more);
    content_layout->addWidget(load_more_, 0, Qt::AlignHCenter);
    content_layout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Comes last, since loading writes to status_ and the reply to chart_ and load_more_, all of
    // which must exist by then.
    load_initial();
}

InventoryHistoryDialog::~InventoryHistoryDialog() = default;

void InventoryHistoryDialog::style_filters() {
    for (std::size_t i = 0; i < filter_buttons_.size(); ++i)
        filter_buttons_[i]->setStyleSheet(i == active_filter_ ? active_filter_style() : filter_style());
}

// Gives the lower time bound sent with a request, counted back from the clock at the moment of the
// call. With "7d" it is now minus 168 hours; with "All" there is none.
std::optional<std::string> InventoryHistoryDialog::get_since_iso() const {
    const auto span = TIME_FILTERS[active_filter_].span;
    if (!span) return std::nullopt;
    return format_utc_isoformat(clock_.utc_now() - *span);
}

void InventoryHistoryDialog::load_initial() {
    status_->setText(QStringLiteral("Loading..."));
    status_->show();
    start_loader(0, true);
}

void InventoryHistoryDialog::load_more() {
    // Disabling the button keeps a second click from asking for the same offset again while this
    // page is under way; on_page() enables it once the reply is in.
    load_more_->setEnabled(false);
    load_more_->setText(QStringLiteral("Loading..."));
    start_loader(static_cast<int>(loaded_count_), false);
}

void InventoryHistoryDialog::start_loader(int offset, bool first) {
    QPointer<InventoryHistoryDialog> dialog(this);
    // The worker gets copies of all it needs, taken here on the GUI thread, and touches no member.
    // The QPointer is only tested inside the posted function, back on the GUI thread, where the
    // dialog cannot vanish between the test and the call.
    loader_ = start_thread(
        "inv-history",
        [client = client_, dialog, offset, first, since = get_since_iso(), generation = generation_] {
            PageReply reply;
            reply.generation = generation;
            reply.first = first;
            // Every failure ends up as text in the reply instead of leaving the thread, so a reply
            // is posted in each case and the dialog does not stay on "Loading...".
            try {
                reply.imports = client->get_import_history(PAGE_SIZE, offset, since);
                if (!reply.imports) {
                    reply.error = QStringLiteral("Failed to load history.");
                } else if (first) {
                    reply.value_history = client->get_value_history(since);
                }
            } catch (const std::exception& error) {
                inventory_history_log().error("HistoryLoader error: {}", error.what());
                reply.error = QString::fromUtf8(error.what());
            } catch (...) {
                reply.error = QStringLiteral("Failed to load history.");
            }
            vardant::post_to_gui([dialog, reply = std::move(reply)]() mutable {
                if (dialog) dialog->on_page(std::move(reply));
            });
        },
        true);
}

void InventoryHistoryDialog::on_page(PageReply reply) {
    if (reply.generation != generation_) return;  // an earlier filter's
    if (!reply.first) {
        load_more_->setEnabled(true);
        load_more_->setText(QStringLiteral("Load More"));
        // A failed later page leaves the rows already shown and the enabled button, so the user
        // can click again for the same offset.
        if (!reply.error.isEmpty() || !reply.imports || !reply.imports->is_array()) return;
        // Happens when the total is a multiple of the page size: with 40 imports, two full pages
        // keep the button visible and the third request brings nothing.
        if (reply.imports->empty()) {
            load_more_->hide();
            return;
        }
        add_rows(*reply.imports);
        if (reply.imports->size() < static_cast<std::size_t>(PAGE_SIZE)) load_more_->hide();
        return;
    }
    if (!reply.error.isEmpty() || !reply.imports || !reply.imports->is_array()) {
        status_->setText(reply.error.isEmpty() ? QStringLiteral("Failed to load history.") : reply.error);
        status_->show();
        return;
    }
    status_->hide();
    // A line needs two points, so a shorter or missing value history just leaves the chart hidden
    // and does not affect the rows.
    if (reply.value_history && reply.value_history->is_array() && reply.value_history->size() >= 2) {
        chart_->set_data(*reply.value_history);
        chart_->show();
    }
    if (reply.imports->empty()) {
        status_->setText(QStringLiteral("No imports yet."));
        status_->show();
        return;
    }
    add_rows(*reply.imports);
    load_more_->setVisible(reply.imports->size() >= static_cast<std::size_t>(PAGE_SIZE));
}

void InventoryHistoryDialog::add_rows(const Json& imports) {
    for (const Json& entry : imports) {
        auto* row = new ImportRow(entry, client_, rows_layout_->parentWidget());
        rows_layout_->addWidget(row);
        rows_.push_back(row);
    }
    loaded_count_ += imports.size();
}

void InventoryHistoryDialog::on_filter_clicked(std::size_t filter) {
    if (filter == active_filter_ || filter >= TIME_FILTERS.size()) return;
    active_filter_ = filter;
    // Raised before load_initial(), whose worker captures the new number. A reply still on its way
    // carries the old one and is dropped by on_page().
    ++generation_;
    style_filters();
    for (ImportRow* row : rows_) {
        // cleanup() gives a running change load up to a second to end before the row is scheduled
        // for deletion. The rows go at the next turn of the event loop, so the list is cleared
        // right away.
        row->cleanup();
        row->deleteLater();
    }
    rows_.clear();
    loaded_count_ = 0;
    chart_->hide();
    load_more_->hide();
    // The button is reset here because a dropped Load More reply returns from on_page() before it
    // would enable the button again.
    load_more_->setEnabled(true);
    load_more_->setText(QStringLiteral("Load More"));
    load_initial();
}

void InventoryHistoryDialog::closeEvent(QCloseEvent* event) {
    if (loader_.valid()) loader_.join_for(std::chrono::milliseconds(1000));
    for (ImportRow* row : rows_) row->cleanup();
    QDialog::closeEvent(event);
}

}  // namespace vardant::ui
