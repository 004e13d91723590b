/*
 * Runs the inventory import as a dialog of three pages: input, preview and result. Text, pasted or
 * read from a file, ends up in one text box; parsing turns it into resolved and unresolved item
 * lists kept as members, which the preview table shows and the final step sends or stores. Online
 * with a client, a worker thread uploads the items and posts its outcome back to the GUI thread;
 * otherwise both lists go to the local database at once. The steps must run in that order, since
 * preview and import work on the lists left by the last successful parse. A failure leaves the
 * user on the current page with an error text.
 */
#include "client/ui/dialogs/inventory/inventory_import_dialog.h"

#include "client/api/vardant_client.h"
#include "client/core/database/database.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/utf8.h"
#include "client/platform/file_system.h"
#include "client/ui/dialogs/dialog_look.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace vardant::ui {
namespace {

log::Logger& import_log() { return log::get_logger("InventoryImport"); }

// 64 * 1024 * 1024 is 67,108,864 bytes; a file of exactly that size is still accepted. The refusal
// text in read_import_file spells the limit out, so change both together.
constexpr std::uintmax_t kMaxFileBytes = 64ull * 1024 * 1024;

QString grouped(std::size_t count) { return qs(format_grouped(static_cast<int64_t>(count))); }

// Only the inactive style has a hover rule, so the button of the current mode does not react to
// the pointer.
QString mode_style(bool active) {
    if (active) {
        return QStringLiteral(
                   "QPushButton { background-color: %1; color: #1a1a1a; font-weight: bold; border: none;"
                   " border-radius: 4px; padding: 6px 14px; }")
            .arg(theme::css(theme::ACCENT));
    }
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 6px 14px; }"
               "QPushButton:hover { background-color: %4; color: %5; }")
        .arg(theme::css(theme::SECONDARY), theme::css(theme::TEXT_MUTED), theme::css(theme::BORDER),
             theme::css(theme::HOVER), theme::css(theme::TEXT));
}

// Starts hidden so that an empty label takes no room in the layout; the show_..._error methods
// fill it and make it visible.
QLabel* error_label(QWidget* parent) {
    auto* label = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::ERROR)), parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QPushButton* accent_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("accentButton"));
    return button;
}

// A count from the service's answer; 0 when missing or not a number.
int64_t answer_count(const Json& answer, const char* key) {
    // find() gives end() on JSON that is not an object too, so an answer of another shape yields 0
    // instead of throwing.
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_number()) return 0;
    // A fraction is cut toward zero: 12.9 becomes 12.
    return it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
}

// Integers are tested first, because is_number() is true for them as well and would send them
// through double, which loses digits above 2^53. Null shows as an empty cell; anything else, such
// as a string, is shown as its JSON text.
QString quantity_text(const Json& quantity) {
    if (quantity.is_number_integer()) return QString::number(quantity.get<int64_t>());
    if (quantity.is_number()) return qs(format_shortest(quantity.get<double>()));
    return quantity.is_null() ? QString() : qs(write_json(quantity));
}

// The text of a file to import, or the text of why there is none.
struct FileText {
    // Meaningful only while error is empty; an empty file gives an empty text and no error.
    std::string text;
    QString error;
};

// Turns standard exceptions into the error text, so the caller has one failure path for a missing
// file, a read error, a file too large and bad encoding.
FileText read_import_file(const std::filesystem::path& path) {
    try {
        // The size is checked before reading so that an oversized file is never loaded into
        // memory. file_size throws when the path is gone or is a directory, which lands in the
        // catch below.
        if (std::filesystem::file_size(path) > kMaxFileBytes)
            return {{}, QStringLiteral("file is larger than 64 MB")};
        std::string bytes = platform::read_file_bytes(path);
        // Drops a leading byte order mark. Its three bytes are valid UTF-8, so the check below
        // would let them through into the text.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
        // Must come before the text becomes a QString: that conversion replaces bad bytes
        // silently, and the damage could no longer be noticed.
        if (!is_valid_utf8(bytes)) return {{}, QStringLiteral("not valid UTF-8 text")};
        return {std::move(bytes), {}};
    } catch (const std::exception& error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

}  // namespace

// The path brings its own leading slash, so the base address must be configured without a trailing
// one.
std::string game_account_inventory_url() {
    std::string url(VARDANT_GAME_ACCOUNT_URL);
    url.append("/account/inventory");
    return url;
}

ImportWorker::ImportWorker(std::shared_ptr<api::VardantClient> client, Json items, QObject* receiver,
                           Done done) {
    // The lambda owns the items and the callback and shares the client. It does not capture the
    // worker object, so nothing in the thread's body reaches back into it.
    thread_ = start_thread(
        "inv-import",
        [client = std::move(client), items = std::move(items), guard = QPointer<QObject>(receiver),
         done = std::move(done)] {
            // Result and error are two sides of one outcome: a result comes with an empty error,
            // and a missing answer or an exception leaves the result empty.
            std::optional<Json> result;
            QString error;
            try {
                result = client->import_inventory(items, true);
                if (!result) error = QStringLiteral("Import failed — server returned no data.");
            } catch (const std::exception& failure) {
                import_log().error("Import worker error: {}", failure.what());
                error = QString::fromUtf8(failure.what());
                result.reset();
            }
            // The guard is tested inside the posted function, on the GUI thread where the receiver
            // lives, so the receiver cannot vanish between test and call. Testing it in the worker
            // thread would leave that gap. The lambda is mutable because moving the result out of
            // a const capture would copy it.
            vardant::post_to_gui([guard, done, result = std::move(result), error]() mutable {
                if (guard) done(std::move(result), error);
            });
        },
        true);
}

// The base class is initialised before args_, so args.parent is read before the arguments are
// moved away.
InventoryImportDialog::InventoryImportDialog(ImportDialogArgs args)
    : QDialog(args.parent), args_(std::move(args)) {
    setWindowTitle(QStringLiteral("Import Inventory"));
    setMinimumSize(600, 480);
    resize(700, 560);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; }").arg(theme::css(theme::SECONDARY)));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Import Inventory"), this);
    heading->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(theme::css(theme::TEXT)));
    layout->addWidget(heading);
    pages_ = new QStackedWidget(this);
    // The order of these three calls fixes the page indices; it must match PAGE_INPUT,
    // PAGE_PREVIEW and PAGE_RESULT, which the rest of the dialog passes to setCurrentIndex.
    pages_->addWidget(build_input_page());
    pages_->addWidget(build_preview_page());
    pages_->addWidget(build_result_page());
    layout->addWidget(pages_, 1);
    // Needs the buttons, text box and file row made by build_input_page, so it comes after the
    // pages. It makes pasting the starting mode.
    set_mode(false);
}

InventoryImportDialog::~InventoryImportDialog() = default;

// Builds both input modes on one page; set_mode later shows either the text box or the file row.
// Errors of reading and of parsing share the one label above the buttons.
QWidget* InventoryImportDialog::build_input_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* modes = new QHBoxLayout();
    paste_button_ = new QPushButton(QStringLiteral("Paste Text"), page);
    file_button_ = new QPushButton(QStringLiteral("Open File"), page);
    modes->addWidget(paste_button_);
    modes->addWidget(file_button_);
    modes->addStretch(1);
    layout->addLayout(modes);
    connect(paste_button_, &QPushButton::clicked, this, [this] { set_mode(false); });
    connect(file_button_, &QPushButton::clicked, this, [this] { set_mode(true); });

    help_toggle_ = new QPushButton(QStringLiteral("▶ How do I get my items?"), page);
    help_toggle_->setFlat(true);
    help_toggle_->setCursor(Qt::PointingHandCursor);
    help_toggle_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left;"
                       " padding: 2px 0; }")
            .arg(theme::css(theme::ACCENT)));
    connect(help_toggle_, &QPushButton::clicked, this, &InventoryImportDialog::toggle_help);
    layout->addWidget(help_toggle_, 0, Qt::AlignLeft);

    const QString url = qs(game_account_inventory_url());
    QString shown = url;
    // Only the visible text loses its scheme; the link target keeps the full address.
    for (const QString& scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (shown.startsWith(scheme)) shown = shown.mid(scheme.size());
    }
    help_ = new QLabel(page);
    help_->setTextFormat(Qt::RichText);
    // With this off, Qt emits linkActivated instead of opening the link itself, so the click goes
    // through the opener handed in with the arguments. Without an opener a click does nothing.
    help_->setOpenExternalLinks(false);
    help_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    help_->setWordWrap(true);
    // The address is escaped because it is placed both in an HTML attribute and in the HTML text.
    help_->setText(QStringLiteral("<ol style=\"margin-left: 0px;\">"
                                  "<li>Go to <a href=\"%1\" style=\"color: %2;\">%3</a> and log in</li>"
                                  "<li>Click the <b>\"Copy to CSV\"</b> button</li>"
                                  "<li>Paste the copied data into the text box below</li></ol>")
                       .arg(url.toHtmlEscaped(), theme::css(theme::ACCENT), shown.toHtmlEscaped()));
    help_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; background-color: %2;"
                       " border: 1px solid %3; border-radius: 4px; padding: 6px; }")
            .arg(theme::css(theme::TEXT_MUTED), theme::css(theme::PRIMARY), theme::css(theme::BORDER)));
    connect(help_, &QLabel::linkActivated, this, [this](const QString& link) {
        if (args_.url_opener) open_web_link(*args_.url_opener, link.toStdString());
    });
    help_->hide();
    layout->addWidget(help_);

    text_ = new QPlainTextEdit(page);
    text_->setPlaceholderText(QStringLiteral("Paste your inventory data here (TSV or JSON)..."));
    // The application's style sheet sets every widget's font: a font of our own goes there too.
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: '%1', monospace; font-size: 13px; }")
                             .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    layout->addWidget(text_, 1);

    file_row_ = new QWidget(page);
    auto* file_layout = new QHBoxLayout(file_row_);
    file_layout->setContentsMargins(0, 0, 0, 0);
    auto* choose = new QPushButton(QStringLiteral("Choose File..."), file_row_);
    file_label_ = make_plain_label(QString(), QStringLiteral("color: %1;").arg(theme::css(theme::TEXT_MUTED)),
                                   file_row_);
    file_label_->setText(QStringLiteral("No file selected"));
    file_layout->addWidget(choose);
    file_layout->addWidget(file_label_, 1);
    connect(choose, &QPushButton::clicked, this, &InventoryImportDialog::on_choose_file);
    layout->addWidget(file_row_);
    // With stretch 0 this spacer yields to the text box's stretch of 1. Once the text box is
    // hidden it takes the spare height and keeps the file row at the top.
    layout->addStretch(0);

    input_error_ = error_label(page);
    layout->addWidget(input_error_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), page);
    parse_ = accent_button(QStringLiteral("Parse"), page);
    buttons->addWidget(cancel);
    buttons->addWidget(parse_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(parse_, &QPushButton::clicked, this, &InventoryImportDialog::on_parse);
    return page;
}

// Creates the widgets without data; show_preview fills them anew after each successful parse.
QWidget* InventoryImportDialog::build_preview_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    count_ = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 13px;").arg(theme::css(theme::TEXT)), page);
    layout->addWidget(count_);

    badges_ = new QWidget(page);
    auto* badge_layout = new QHBoxLayout(badges_);
    badge_layout->setContentsMargins(0, 0, 0, 0);
    // The order is added, changed, removed, unchanged: show_preview writes the texts by index 0 to
    // 3, so a new badge must be inserted in both places.
    for (const char* colour : {CLR_ADDED, CLR_CHANGED, CLR_REMOVED, theme::TEXT_MUTED}) {
        auto* badge = make_plain_label(
            QString(),
            QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(theme::css(colour)), badges_);
        badge_layout->addWidget(badge);
        badge_labels_.push_back(badge);
    }
    badge_layout->addStretch(1);
    layout->addWidget(badges_);

    offline_notice_ =
        make_plain_label(QString(),
                         QStringLiteral("QLabel { color: %1; font-size: 12px; font-style: italic;"
                                        " border: 1px solid %2; border-radius: 4px; padding: 6px; }")
                             .arg(theme::css(theme::TEXT_MUTED), theme::css(theme::BORDER)),
                         page);
    offline_notice_->setText(QStringLiteral("Offline import — will sync when you log in."));
    layout->addWidget(offline_notice_);

    // fill_table addresses these columns by number, and the stretched section 1 is the name;
    // moving a column means changing all three places.
    table_ = new QTableWidget(0, 4, page);
    table_->setHorizontalHeaderLabels({QStringLiteral("Status"), QStringLiteral("Name"),
                                       QStringLiteral("Qty"), QStringLiteral("Container")});
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table_, 1);

    unresolved_ = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 12px;").arg(theme::css(theme::TEXT_MUTED)), page);
    layout->addWidget(unresolved_);
    preview_error_ = error_label(page);
    layout->addWidget(preview_error_);

    auto* buttons = new QHBoxLayout();
    back_ = new QPushButton(QStringLiteral("Back"), page);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), page);
    action_ = accent_button(QStringLiteral("Import"), page);
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(action_);
    layout->addLayout(buttons);
    // Only the page changes: the input text stays as it was, so the user can correct it and parse
    // again.
    connect(back_, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(PAGE_INPUT); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(action_, &QPushButton::clicked, this, &InventoryImportDialog::on_import);
    return page;
}

QWidget* InventoryImportDialog::build_result_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    result_ = make_plain_label(
        QString(), QStringLiteral("color: %1; font-size: 14px;").arg(theme::css(theme::TEXT)), page);
    result_->setAlignment(Qt::AlignCenter);
    result_->setWordWrap(true);
    layout->addWidget(result_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    close_ = accent_button(QStringLiteral("Close"), page);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    // Close is the button that ends the dialog with accept(); both Cancel buttons end it with
    // reject().
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

int InventoryImportDialog::page() const { return pages_->currentIndex(); }

// Changes visibility and button looks only. The text box keeps its content while hidden, so a file
// loaded in file mode can be seen and edited after switching to pasting.
void InventoryImportDialog::set_mode(bool file_mode) {
    paste_button_->setStyleSheet(mode_style(!file_mode));
    file_button_->setStyleSheet(mode_style(file_mode));
    text_->setVisible(!file_mode);
    file_row_->setVisible(file_mode);
}

void InventoryImportDialog::toggle_help() {
    // isHidden() asks whether the label itself was hidden. isVisible() would also be false
    // whenever the dialog or the page around it is not on screen.
    const bool show = help_->isHidden();
    help_->setVisible(show);
    help_toggle_->setText(show ? QStringLiteral("▼ How do I get my items?")
                               : QStringLiteral("▶ How do I get my items?"));
}

// Puts the file's content into the same text box that pasting uses, so on_parse needs no knowledge
// of the mode. The box is overwritten only after a good read, and parsing still waits for the
// button.
void InventoryImportDialog::on_choose_file() {
    const auto path =
        args_.dialogs.open_file(this, QStringLiteral("Open Inventory File"),
                                QStringLiteral("Inventory Files (*.tsv *.json *.txt);;All Files (*)"));
    // No path means the user cancelled; label, text and any shown error stay as they are.
    if (!path) return;
    file_label_->setText(QString::fromStdString(path->string()));
    const FileText file = read_import_file(*path);
    if (!file.error.isEmpty()) {
        show_input_error(QStringLiteral("Failed to read file: %1").arg(file.error));
        return;
    }
    // Removes the message of an earlier failed attempt.
    input_error_->hide();
    text_->setPlainText(QString::fromStdString(file.text));
}

void InventoryImportDialog::show_input_error(const QString& text) {
    input_error_->setText(text);
    input_error_->show();
}

void InventoryImportDialog::show_preview_error(const QString& text) {
    preview_error_->setText(text);
    preview_error_->show();
}

// Works in stages: text to rows, rows to items, items to counts. The members are assigned only
// after every error exit has been passed, so a failed parse leaves the lists of the previous one
// whole.
void InventoryImportDialog::on_parse() {
    input_error_->hide();
    const ImportInput input = read_import_input(text_->toPlainText().toStdString());
    if (input.error) {
        show_input_error(qs(*input.error));
        return;
    }
    // The name lookup is rebuilt from the slim catalogue on each parse and lives only for this
    // call.
    ImportParse parse = process_items(input.rows, build_name_lookup(args_.slim_lookup));
    if (parse.error) {
        show_input_error(qs(*parse.error));
        return;
    }
    // Unresolved items alone are enough to go on, since they are previewed and imported too; only
    // when both lists are empty is there nothing to show.
    if (parse.resolved.empty() && parse.unresolved.empty()) {
        show_input_error(QStringLiteral("No valid items found after parsing."));
        return;
    }
    resolved_ = std::move(parse.resolved);
    unresolved_items_ = std::move(parse.unresolved);
    if (diffed()) {
        // Besides counting, this marks the items in both lists with the status that fill_table
        // reads.
        counts_ = compute_diff(resolved_, unresolved_items_, args_.current_items);
    } else {
        // Without a comparison everything counts as added: 40 resolved and 3 unresolved items give
        // 43, 0, 0, 0. The items get no status mark here.
        counts_ = DiffCounts{static_cast<int64_t>(resolved_.size() + unresolved_items_.size()), 0, 0, 0};
    }
    show_preview();
}

// An empty current inventory counts as nothing to compare with, so the preview then leaves out the
// badges even when online.
bool InventoryImportDialog::diffed() const { return args_.is_online && !args_.current_items.empty(); }

// Sets every changeable part of the page again, including what an earlier preview or failed import
// left behind, because the same widgets serve each parse.
void InventoryImportDialog::show_preview() {
    count_->setText(
        QStringLiteral("%1 items parsed").arg(grouped(resolved_.size() + unresolved_items_.size())));
    badges_->setVisible(diffed());
    if (diffed()) {
        badge_labels_[0]->setText(QStringLiteral("+%1 added").arg(counts_.added));
        badge_labels_[1]->setText(QStringLiteral("~%1 updated").arg(counts_.changed));
        badge_labels_[2]->setText(QStringLiteral("-%1 removed").arg(counts_.removed));
        badge_labels_[3]->setText(QStringLiteral("%1 unchanged").arg(counts_.unchanged));
    }
    offline_notice_->setVisible(!args_.is_online);
    fill_table();
    unresolved_->setVisible(!unresolved_items_.empty());
    unresolved_->setText(
        QStringLiteral("%1 unresolved items (not found in database)").arg(unresolved_items_.size()));
    preview_error_->hide();
    action_->setEnabled(true);
    action_->setText(args_.is_online ? QStringLiteral("Import") : QStringLiteral("Save Locally"));
    pages_->setCurrentIndex(PAGE_PREVIEW);
}

// Lists the resolved items first, then the unresolved ones, in one table. Items are read through
// const references, where [] on a missing key is undefined, so each must hold item_id, item_name,
// quantity, container and container_path.
void InventoryImportDialog::fill_table() {
    // Holds back repainting while the cells are filled one by one; it must be switched on again at
    // the end or the table stays frozen.
    table_->setUpdatesEnabled(false);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(resolved_.size() + unresolved_items_.size()));
    int row = 0;
    // Captures row by reference, so it writes to whichever row the loops below have reached. The
    // table takes ownership of the new item; the returned pointer is only for further settings
    // such as a tooltip.
    const auto cell = [&](int column, const QString& text, const char* colour = nullptr) {
        auto* item = new QTableWidgetItem(text);
        if (colour) item->setForeground(QColor(QLatin1String(colour)));
        table_->setItem(row, column, item);
        return item;
    };
    for (const Json* list : {&resolved_, &unresolved_items_}) {
        for (const Json& item : *list) {
            // Missing when no comparison ran; the empty status then falls into the else branch and
            // shows as "New".
            const std::string status = item.value("_status", std::string());
            if (status == "changed") {
                cell(0, QStringLiteral("Changed"), CLR_CHANGED);
                // Shows old and new quantity, for example "5 → 8"; if the old one is missing, the
                // part before the arrow is empty.
                cell(2, QStringLiteral("%1 → %2").arg(quantity_text(item.value("_old_qty", Json(nullptr))),
                                                      quantity_text(item["quantity"])));
            } else {
                cell(0, status == "same" ? QStringLiteral("Same") : QStringLiteral("New"),
                     status == "same" ? theme::TEXT_MUTED : CLR_ADDED);
                cell(2, quantity_text(item["quantity"]));
            }
            // An id of 0 marks an item without a catalogue match, whichever of the two lists it
            // came from.
            const bool unresolved = item["item_id"] == 0;
            QTableWidgetItem* name =
                cell(1, qs(string_or_empty(item["item_name"])), unresolved ? CLR_CHANGED : nullptr);
            if (unresolved)
                name->setToolTip(plain_tooltip(QStringLiteral("Unresolved — item not found in database")));
            const QString planet = qs(string_or_empty(item["container"]));
            // The container field is preferred; the full path stands in when that field is empty.
            cell(3, planet.isEmpty() ? qs(string_or_empty(item["container_path"])) : planet);
            ++row;
        }
    }
    table_->setUpdatesEnabled(true);
}

QStringList InventoryImportDialog::badge_texts() const {
    QStringList texts;
    // Hidden badges may still hold texts of an earlier comparison, so they are not reported.
    if (badges_->isHidden()) return texts;
    for (const QLabel* badge : badge_labels_) texts.append(badge->text());
    return texts;
}

void InventoryImportDialog::on_import() {
    // Disabled before anything starts, so a second click cannot begin another import while this
    // one runs.
    action_->setEnabled(false);
    preview_error_->hide();
    // Being online is not enough: without a client there is nothing to upload with, and the local
    // save is used.
    if (!args_.is_online || !args_.vardant_client) {
        action_->setText(QStringLiteral("Saving..."));
        save_offline();
        return;
    }
    action_->setText(QStringLiteral("Importing..."));
    // A copy, because the worker takes its items over while the dialog needs its own lists for
    // another try after a failure. Resolved and unresolved items travel as one array.
    Json items = resolved_;
    for (const Json& item : unresolved_items_) items.push_back(item);
    // The callback holds a bare this pointer, which is why this is also passed as receiver: the
    // worker's guard skips the callback once the dialog is destroyed.
    worker_ = std::make_unique<ImportWorker>(
        args_.vardant_client, std::move(items), this,
        [this](std::optional<Json> result, QString error) { on_import_finished(std::move(result), error); });
}

void InventoryImportDialog::on_import_finished(std::optional<Json> result, const QString& error) {
    // The upload is over, so closeEvent has nothing left to wait for. The callback running now is
    // the posted function's own copy, so dropping the worker does not destroy it.
    worker_.reset();
    action_->setEnabled(true);
    action_->setText(QStringLiteral("Import"));
    // Either sign counts as failure. The generic text covers an empty result that came without a
    // message, such as an exception with an empty description.
    if (!error.isEmpty() || !result) {
        show_preview_error(error.isEmpty() ? QStringLiteral("Import failed.") : error);
        return;
    }
    // Counts missing from the answer show as 0, so an answer holding only a total of 12 and 5
    // added reads "+5 added", "~0 updated", "-0 removed".
    show_result(QStringLiteral("Import complete!\n\n%1 items total\n+%2 added   ~%3 updated   -%4 removed")
                    .arg(qs(format_grouped(answer_count(*result, "total"))))
                    .arg(answer_count(*result, "added"))
                    .arg(answer_count(*result, "updated"))
                    .arg(answer_count(*result, "removed")));
}

// Runs on the GUI thread and finishes before returning, so it needs no worker. It ends either on
// the result page or with an error and the button usable again.
void InventoryImportDialog::save_offline() {
    // Undoes what on_import did to the button; each error exit has to call it, or the user could
    // not try again.
    const auto restore = [this] {
        action_->setEnabled(true);
        action_->setText(QStringLiteral("Save Locally"));
    };
    if (!args_.db) {
        show_preview_error(QStringLiteral("No local database available."));
        restore();
        return;
    }
    const std::size_t total = resolved_.size() + unresolved_items_.size();
    try {
        // Unlike the upload, the two lists are handed over separately; the total covers both, so
        // 40 and 3 give 43.
        args_.db->save_pending_inventory_import(resolved_, unresolved_items_, static_cast<int64_t>(total));
    } catch (const std::exception& error) {
        import_log().error("Offline save error: {}", error.what());
        show_preview_error(QStringLiteral("Failed to save locally: %1").arg(QString::fromUtf8(error.what())));
        restore();
        return;
    }
    show_result(
        QStringLiteral("Saved locally!\n\n%1 items stored.\nWill sync when you log in.").arg(grouped(total)));
}

// The last step of the dialog: the result page has no way back, only Close.
void InventoryImportDialog::show_result(const QString& text) {
    result_->setText(text);
    pages_->setCurrentIndex(PAGE_RESULT);
}

// worker_ is set from the start of an upload until its outcome has been handled, so closing at
// other times does not wait. The wait holds up the GUI thread, which is why its length comes from
// the arguments.
void InventoryImportDialog::closeEvent(QCloseEvent* event) {
    // The upload goes on without us; its reply finds nobody.
    if (worker_ && worker_->running()) worker_->join_for(args_.close_wait);
    QDialog::closeEvent(event);
}

}  // namespace vardant::ui
