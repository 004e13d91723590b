/*
 * A search field with a floating list of matches. Typing restarts a short timer; when it fires,
 * the candidates are ranked and the popup is filled, placed and shown. A click or Enter on a row
 * ends in select_item, which keeps a copy of the record and emits item_selected. Typing after a
 * choice drops it and emits an empty record. A second timer delays hiding the popup after focus is
 * lost, so a click on a row can still arrive.
 */
#include "client/overlay/item_card/calc_search_input.h"

#include <algorithm>
#include <string>

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "client/core/unicode_text.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/ui/outside_text.h"
#include "client/ui/widgets/fuzzy_score.h"

namespace vardant::overlay::item_card {

namespace {

const QString ROW_STYLE =
    QStringLiteral("QLabel { color: %1; font-size: 13px; padding: 3px 6px; background: transparent; }")
        .arg(QLatin1String(TEXT_COLOR));
// Same font and padding as ROW_STYLE, so moving the highlight doesn't change a row's size.
const QString ROW_HIGHLIGHT_STYLE =
    QStringLiteral(
        "QLabel { color: %1; font-size: 13px; padding: 3px 6px; background: rgba(60, 60, 90, 180);"
        " border-radius: 3px; }")
        .arg(QLatin1String(TEXT_COLOR));

QString line_edit_style() {
    return QStringLiteral("QLineEdit { %1 padding: 0 3px; } QLineEdit:focus { border: 1px solid %2; }")
        .arg(QLatin1String(INPUT_LOOK), QLatin1String(ACCENT));
}

}  // namespace

QString calc_item_name(const Json& record) { return QString::fromStdString(data::get_item_name(record)); }

// Scores of 40, 0, 70 and 40 return the third, first and fourth record: zero is dropped, and the
// stable sort keeps equals in list order. The limit applies after sorting, so only the weakest
// matches are cut. The pointers refer into `records` and last only as long as it is unchanged.
std::vector<const Json*> calc_search_matches(const std::vector<Json>& records, const QString& query) {
    const std::string needle = query.toStdString();
    std::vector<std::pair<int, const Json*>> scored;
    for (const Json& record : records) {
        const int score = ui::fuzzy_score(calc_item_name(record).toStdString(), needle);
        if (score > 0) scored.emplace_back(score, &record);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Json*> shown;
    for (const auto& [score, record] : scored) {
        if (static_cast<int>(shown.size()) == MAX_RESULTS) break;
        shown.push_back(record);
    }
    return shown;
}

ResultPopup::ResultPopup() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // The window itself is see-through and only the panel paints, so the rounded corners show what
    // lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Vardant Item Search"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("calcResultPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setStyleSheet(
        QStringLiteral("#calcResultPanel { background: rgba(20, 20, 30, 240);"
                       " border: 1px solid #555555; border-radius: 4px; }"));
    rows_layout_ = new QVBoxLayout(panel_);
    rows_layout_->setContentsMargins(2, 2, 2, 2);
    rows_layout_->setSpacing(0);
    outer->addWidget(panel_);
}

// Rebuilds the rows so that rows_[i] always shows records_[i]; highlighted_item and the click
// handling depend on that pairing. The highlight is reset because its index referred to the old
// rows.
void ResultPopup::set_results(std::vector<Json> records) {
    for (QLabel* row : rows_) {
        row->hide();
        rows_layout_->removeWidget(row);
        delete row;
    }
    rows_.clear();
    records_ = std::move(records);
    highlight_ = -1;
    for (const Json& record : records_) {
        auto* row = new QLabel(panel_);
        ui::show_plain(row, calc_item_name(record));
        row->setStyleSheet(ROW_STYLE);
        row->setCursor(Qt::PointingHandCursor);
        row->installEventFilter(this);
        rows_layout_->addWidget(row);
        rows_.push_back(row);
    }
    panel_->adjustSize();
    adjustSize();
}

void ResultPopup::highlight(int index) {
    if (highlight_ >= 0 && highlight_ < static_cast<int>(rows_.size()))
        rows_[highlight_]->setStyleSheet(ROW_STYLE);
    // With three rows, 5 becomes 2 and -7 becomes -1. Without rows both bounds are -1, so nothing
    // is highlighted.
    highlight_ = std::clamp(index, -1, static_cast<int>(rows_.size()) - 1);
    if (highlight_ >= 0) rows_[highlight_]->setStyleSheet(ROW_HIGHLIGHT_STYLE);
}

std::optional<Json> ResultPopup::highlighted_item() const {
    if (highlight_ < 0 || highlight_ >= static_cast<int>(records_.size())) return std::nullopt;
    return records_[highlight_];
}

bool ResultPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // The label's position among the rows is also the index of its record.
        const auto it = std::find(rows_.begin(), rows_.end(), watched);
        if (it != rows_.end()) {
            // A copy: the reaction may replace the rows and their records.
            const Json record = records_[static_cast<size_t>(it - rows_.begin())];
            emit result_clicked(record);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CalcSearchInput::CalcSearchInput(std::vector<Json> items, const QString& placeholder, CalcSearchTiming timing,
                                 QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edit_ = new QLineEdit(this);
    edit_->setFixedHeight(22);
    edit_->setPlaceholderText(placeholder);
    edit_->setStyleSheet(line_edit_style());
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    clear_ = new QLabel(QStringLiteral("\u00d7"), this);
    clear_->setFixedSize(16, 22);
    clear_->setAlignment(Qt::AlignCenter);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; background: transparent; }"
                                         "QLabel:hover { color: %2; }")
                              .arg(QLatin1String(TEXT_DIM), QLatin1String(TEXT_COLOR)));
    clear_->installEventFilter(this);
    clear_->hide();
    row->addWidget(clear_);

    // A top-level window without a parent, so Qt won't delete it along with this field; the
    // destructor does.
    popup_ = new ResultPopup();
    connect(popup_, &ResultPopup::result_clicked, this, [this](const Json& record) { select_item(record); });

    debounce_ = new QTimer(this);
    // Starting a running timer restarts it, so the pause counts from the last change. At the
    // default 120 ms, changes at 0, 80 and 150 ms lead to one search at 270 ms.
    debounce_->setSingleShot(true);
    debounce_->setInterval(timing.search);
    connect(debounce_, &QTimer::timeout, this, [this] { update_results(); });
    blur_ = new QTimer(this);
    blur_->setSingleShot(true);
    blur_->setInterval(timing.blur);
    connect(blur_, &QTimer::timeout, this, [this] { on_blur_timeout(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { on_text_changed(); });
}

CalcSearchInput::~CalcSearchInput() { delete popup_; }

void CalcSearchInput::set_items(std::vector<Json> records) { items_ = std::move(records); }

std::optional<QString> CalcSearchInput::selected_name() const {
    if (!selection_) return std::nullopt;
    QString name = calc_item_name(*selection_);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

void CalcSearchInput::clear_selection() {
    selection_.reset();
    {
        // With signals blocked, on_text_changed doesn't run, so listeners get a single empty
        // record from here. A search still pending finds the field empty and merely hides the
        // popup.
        const QSignalBlocker blocker(edit_);
        edit_->clear();
    }
    clear_->hide();
    popup_->hide();
    emit item_selected(Json::object());
}

void CalcSearchInput::on_text_changed() {
    // Only the first edit after a choice reports the loss; later edits find no selection and just
    // restart the timer.
    if (selection_) {
        selection_.reset();
        clear_->hide();
        emit item_selected(Json::object());
    }
    debounce_->start();
}

void CalcSearchInput::update_results() {
    const QString query = QString::fromStdString(std::string(strip_white_space(edit_->text().toStdString())));
    // The timer can fire after the field was hidden, and without the visibility check the popup
    // would then open on its own.
    if (query.isEmpty() || items_.empty() || !isVisible()) {
        popup_->hide();
        return;
    }
    // Copied because the matches point into items_, which set_items may replace while the popup is
    // open.
    std::vector<Json> shown;
    for (const Json* record : calc_search_matches(items_, query)) shown.push_back(*record);
    if (shown.empty()) {
        popup_->hide();
        return;
    }
    popup_->set_results(std::move(shown));
    position_popup();
    popup_->show();
    popup_->raise();
}

void CalcSearchInput::position_popup() {
    popup_->setFixedWidth(edit_->width());
    // The popup is its own window and needs screen coordinates. A field 22 pixels high whose top
    // is at 300 puts it at 324, leaving a gap of 2.
    popup_->move(edit_->mapToGlobal(QPoint(0, edit_->height())) + QPoint(0, 2));
}

void CalcSearchInput::select_item(const Json& record) {
    blur_->stop();
    selection_ = record;
    {
        // Unblocked, setting the text would run on_text_changed, which would drop the choice just
        // stored and start a new search.
        const QSignalBlocker blocker(edit_);
        edit_->setText(calc_item_name(record));
    }
    clear_->show();
    popup_->hide();
    emit item_selected(record);
}

void CalcSearchInput::on_blur_timeout() {
    if (popup_->isVisible()) popup_->hide();
}

// True means the key is consumed and never reaches the line edit. With the popup closed, every key
// goes to the edit as usual.
bool CalcSearchInput::handle_key(QKeyEvent* event) {
    if (!popup_->isVisible()) return false;
    // Repeats of a held key are swallowed while the popup is open, so a held arrow moves one row
    // only.
    if (event->isAutoRepeat()) return true;
    switch (event->key()) {
        case Qt::Key_Down:
            // Starts at the first row when none is highlighted. Going past the end is harmless, as
            // highlight clamps to the last row.
            popup_->highlight(popup_->highlight_index() < 0 ? 0 : popup_->highlight_index() + 1);
            return true;
        case Qt::Key_Up:
            popup_->highlight(popup_->highlight_index() < 0 ? 0 : std::max(0, popup_->highlight_index() - 1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter without a highlighted row chooses nothing, but is still consumed and leaves
            // the popup open.
            if (auto record = popup_->highlighted_item()) select_item(*record);
            return true;
        case Qt::Key_Escape:
            popup_->hide();
            return true;
        default:
            return false;
    }
}

bool CalcSearchInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                return handle_key(static_cast<QKeyEvent*>(event));
            case QEvent::FocusOut:
                // The popup is hidden only after a delay; choosing a row or returning to the field
                // cancels it.
                blur_->start();
                break;
            case QEvent::FocusIn:
                blur_->stop();
                break;
            default:
                break;
        }
    } else if (watched == clear_ && event->type() == QEvent::MouseButtonPress) {
        clear_selection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CalcSearchInput::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    blur_->stop();
    // Focus given to this widget is handed to the edit, and a chosen name is fully selected so
    // that typing replaces it.
    edit_->setFocus(event->reason());
    if (selection_) edit_->selectAll();
}

void CalcSearchInput::hideEvent(QHideEvent* event) {
    // Hiding the field doesn't hide the popup by itself, since it is a separate window.
    popup_->hide();
    QWidget::hideEvent(event);
}

}  // namespace vardant::overlay::item_card
