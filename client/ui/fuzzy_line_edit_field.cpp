/*
 * Offers fuzzy matches in a floating list while the user types. An edit goes through
 * on_text_changed to rank_suggestions, and the best items fill a separate top-level list; a click
 * or Return on a row goes through choose, which sets the text and emits item_selected. Keyboard
 * focus stays in the field, so keyPressEvent moves the list's current row itself. The list is
 * placed in screen coordinates and is therefore hidden when the window moves or resizes. Matches
 * come from the names given to set_items.
 */
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <numeric>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/theme.h"

namespace vardant::ui {
namespace {

constexpr int ROW_HEIGHT = 28;
constexpr int LIST_PADDING = 6;
constexpr int MAX_LIST_HEIGHT = 400;
constexpr int MIN_LIST_WIDTH = 300;

QString list_style() {
    return QStringLiteral(
               "QListWidget { background: %1; color: %2; border: 1px solid %3; font-size: 13px; padding: "
               "2px; }"
               "QListWidget::item { padding: 4px 8px; }"
               "QListWidget::item:hover { background: %4; }"
               "QListWidget::item:selected { background: %5; color: %6; }")
        .arg(QLatin1String(theme::SECONDARY), QLatin1String(theme::TEXT), QLatin1String(theme::BORDER),
             QLatin1String(theme::HOVER), QLatin1String(theme::ACCENT), QLatin1String(theme::MAIN_DARK));
}

}  // namespace

// lengths needs an entry for each candidate, read by the same index. Scores of 0 or less are
// dropped, and the stable sort leaves equal ranks in candidate order. The result holds indices
// into candidates, at most limit of them.
std::vector<std::size_t> rank_suggestions(const std::vector<std::string>& candidates,
                                          const std::vector<std::size_t>& lengths, std::string_view query,
                                          std::size_t limit) {
    std::vector<std::pair<SearchRank, std::size_t>> scored;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const SearchRank rank = search_rank(candidates[i], query, lengths[i]);
        if (rank.score > 0) scored.emplace_back(rank, i);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return ranks_before(a.first, b.first); });
    std::vector<std::size_t> ranked;
    for (std::size_t i = 0; i < scored.size() && i < limit; ++i) ranked.push_back(scored[i].second);
    return ranked;
}

FuzzyLineEdit::FuzzyLineEdit(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(placeholder);
    connect(this, &QLineEdit::textChanged, this, &FuzzyLineEdit::on_text_changed);
}

QListWidget* FuzzyLineEdit::suggestion_list() {
    if (list_) return list_.get();
    list_ = std::make_unique<QListWidget>();
    // A tool-tip window without activation or focus leaves the keyboard with the field, so typing
    // goes on while the list is open.
    list_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    list_->setAttribute(Qt::WA_ShowWithoutActivating);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(list_style());
    connect(list_.get(), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr) choose(item->text());
    });
    return list_.get();
}

bool FuzzyLineEdit::list_shown() const { return list_ && list_->isVisible(); }

FuzzyLineEdit::~FuzzyLineEdit() {
    if (watched_) watched_->removeEventFilter(this);
}

// Sorting and removing duplicates come first, since items_, items_utf8_ and lengths_ share one
// index and ranked results point back into items_. Lengths count code points, not UTF-8 bytes.
void FuzzyLineEdit::set_items(const QStringList& names) {
    items_ = names;
    items_.sort();
    items_.removeDuplicates();
    items_utf8_.clear();
    lengths_.clear();
    items_utf8_.reserve(static_cast<std::size_t>(items_.size()));
    lengths_.reserve(static_cast<std::size_t>(items_.size()));
    for (const QString& name : items_) {
        items_utf8_.push_back(name.toStdString());
        lengths_.push_back(static_cast<std::size_t>(name.toUcs4().size()));
    }
}

// setText emits textChanged before it returns, so the flag covers just that call and a change made
// by code opens no list.
void FuzzyLineEdit::set_text_blocked(const QString& text) {
    filter_blocked_ = true;
    setText(text);
    filter_blocked_ = false;
}

void FuzzyLineEdit::set_value(const QString& text) { set_text_blocked(text); }

void FuzzyLineEdit::clear_selection() {
    set_text_blocked(QString());
    hide_list();
}

QString FuzzyLineEdit::current_value() const { return text().trimmed(); }

void FuzzyLineEdit::on_text_changed(const QString& text) {
    if (filter_blocked_) return;
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        hide_list();
        return;
    }
    show_suggestions(query);
}

void FuzzyLineEdit::show_suggestions(const QString& query) {
    const auto ranked = rank_suggestions(items_utf8_, lengths_, query.toStdString());
    if (ranked.empty()) {
        hide_list();
        return;
    }
    QListWidget* list = suggestion_list();
    {
        const QSignalBlocker blocker(list);
        list->clear();
        for (const std::size_t index : ranked) list->addItem(items_[static_cast<qsizetype>(index)]);
        // Row -1 leaves nothing selected, so Return takes a suggestion only after an arrow key has
        // picked one.
        list->setCurrentRow(-1);
    }
    const int rows = static_cast<int>(ranked.size());
    list->move(mapToGlobal(rect().bottomLeft()));
    // 3 rows give 28 * 3 + 6 = 90 pixels; 15 rows would give 426 and are cut to 400.
    list->resize(std::max(width(), MIN_LIST_WIDTH),
                 std::min(ROW_HEIGHT * rows + LIST_PADDING, MAX_LIST_HEIGHT));
    list->show();
    list->raise();
    QWidget* top = window();
    // The field may sit in another window than at the last show, so the filter moves along.
    if (top != watched_) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = top;
        if (watched_) watched_->installEventFilter(this);
    }
}

void FuzzyLineEdit::choose(const QString& text) {
    // Text and list are settled before the signal, so a slot sees the final value.
    set_text_blocked(text);
    hide_list();
    emit item_selected(text);
}

void FuzzyLineEdit::hide_list() {
    if (list_) list_->hide();
}

void FuzzyLineEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool is_return = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (list_shown()) {
        const int count = list_->count();
        const int row = list_->currentRow();
        if (key == Qt::Key_Down) {
            // Down goes from no row (-1) to row 0 and stays on the last row. A shown list has at
            // least one row, because show_suggestions hides it when nothing matches.
            list_->setCurrentRow(row < 0 ? 0 : std::min(row + 1, count - 1));
            return;
        }
        if (key == Qt::Key_Up) {
            list_->setCurrentRow(row <= 0 ? 0 : row - 1);
            return;
        }
        if (key == Qt::Key_Escape) {
            hide_list();
            return;
        }
        if (is_return && row >= 0) {
            choose(list_->item(row)->text());
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // With the list hidden, Return emits only when the trimmed text equals an item, case included.
    // The key does not reach QLineEdit, so returnPressed is not emitted.
    if (is_return) {
        const QString value = current_value();
        if (!value.isEmpty() && items_.contains(value)) emit item_selected(value);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FuzzyLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The delay lets a click on the list be handled before hiding, and a pointer over the list
    // keeps it open. With this as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(focus_hide_delay_, this, [this] {
        if (list_shown() && list_->geometry().contains(QCursor::pos())) return;
        hide_list();
    });
}

// The list is a window of its own and would otherwise stay on screen without the field.
void FuzzyLineEdit::hideEvent(QHideEvent* event) {
    hide_list();
    QLineEdit::hideEvent(event);
}

bool FuzzyLineEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_) {
        const auto type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) hide_list();
    }
    return QLineEdit::eventFilter(watched, event);
}

}  // namespace vardant::ui
