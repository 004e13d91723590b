/*
 * Builds the map search dropdown and the scrollable box it sits in. set_results takes the records,
 * makes one row for each and shows or hides the list; a row knows only its index and reports it
 * when hovered or clicked, and the list turns that index back into a record for its own signals.
 * rows_ and results_ run in parallel, and selected_index_ points into both, or is -1 for no
 * highlight. Later highlight changes go through move_highlight, which sends no signal;
 * select_index adds the signal on top.
 */
#include "client/ui/pages/maps/map_search_results.h"

#include <nlohmann/json.hpp>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/location_record.h"

namespace vardant::ui::maps {

// The parts are checked first because get<int>() throws on a value of the wrong kind, such as a
// string. [255, 128, 0] gives "rgb(255, 128, 0)"; a fraction is cut, so 127.9 becomes 127.
QString mob_color_css(const Json& record) {
    const Json* color = find_member(record, "_mob_color");
    if (color == nullptr || !color->is_array() || color->size() != 3) return {};
    for (const Json& part : *color)
        if (!part.is_number()) return {};
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg((*color)[0].get<int>())
        .arg((*color)[1].get<int>())
        .arg((*color)[2].get<int>());
}

QString location_display_name(const Json& record, const QString& fallback) {
    if (auto display = optional_string_member(record, "_mob_display_name"))
        return QString::fromStdString(*display);
    if (auto name = optional_string_member(record, "Name")) return QString::fromStdString(*name);
    return fallback;
}

QScrollArea* make_map_box(QFrame* box, const QString& object_name) {
    box->setObjectName(object_name);
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border to the box itself; a bare rule would also reach the child
    // widgets.
    const QString frame = QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
                              .arg(object_name, OVERLAY_BG, theme::BORDER);
    box->setStyleSheet(
        frame +
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(theme::BORDER));
    auto* outer = new QVBoxLayout(box);
    // The style sheet's frame already keeps the contents 1 px inside the edge.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(box);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    return scroll;
}

SearchResultRow::SearchResultRow(int index, const QString& name, const QString& loc_type,
                                 const QString& name_color, QWidget* parent)
    : QFrame(parent), index_(index) {
    setObjectName(QStringLiteral("searchResultRow"));
    setAttribute(Qt::WA_StyledBackground);
    // set_results works out the list's height from this, so the rows must not grow with their
    // text.
    setFixedHeight(SearchResultsList::ROW_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    setToolTip(plain_tooltip(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);
    auto* name_label = new QLabel(this);
    name_label->setObjectName(QStringLiteral("resultName"));
    show_plain(name_label, name);
    name_label->setMinimumWidth(0);
    // Ignored lets the label shrink below its text's width, so a long name is cut off rather than
    // pushing the type column out of the row; the tooltip is there for the whole name.
    name_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; background: transparent;")
                                  .arg(name_color.isEmpty() ? QString(theme::TEXT) : name_color));
    auto* type_label = new QLabel(this);
    type_label->setObjectName(QStringLiteral("resultType"));
    show_plain(type_label, loc_type);
    type_label->setFixedWidth(80);
    type_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    type_label->setStyleSheet(
        QStringLiteral("font-size: 11px; color: %1; background: transparent;").arg(theme::TEXT_MUTED));
    layout->addWidget(name_label, 1);
    layout->addWidget(type_label);
    set_active(false);
}

void SearchResultRow::set_active(bool active) {
    active_ = active;
    setStyleSheet(QStringLiteral("#searchResultRow { background: %1; border: none; border-radius: 3px; }")
                      .arg(active ? QString(theme::HOVER) : QStringLiteral("transparent")));
}

void SearchResultRow::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    emit hovered(index_);
}

void SearchResultRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked(index_);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

SearchResultsList::SearchResultsList(QWidget* parent) : QFrame(parent) {
    scroll_ = make_map_box(this, QStringLiteral("mapSearchResults"));
    container_ = new QWidget;
    container_->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    rows_layout_ = new QVBoxLayout(container_);
    // 4 px from the box's edge, counting its 1 px frame.
    rows_layout_->setContentsMargins(3, 3, 3, 3);
    rows_layout_->setSpacing(0);
    // The stretch stays last and takes up spare height, so the rows sit packed at the top.
    rows_layout_->addStretch(1);
    // The scroll area takes ownership of the container, which was made without a parent.
    scroll_->setWidget(container_);
    hide();
}

void SearchResultsList::set_results(std::vector<Json> results) {
    results_ = std::move(results);
    // The first record starts highlighted without a result_hovered signal.
    selected_index_ = results_.empty() ? -1 : 0;
    for (SearchResultRow* row : rows_) {
        rows_layout_->removeWidget(row);
        // Deleted later, not at once, because the call may come from a signal this row is still
        // sending. Until then it remains a child of the container, hence the hide.
        row->deleteLater();
        row->hide();
    }
    rows_.clear();
    for (size_t i = 0; i < results_.size(); ++i) {
        const Json& record = results_[i];
        const std::string type = location_type(record);
        auto* row =
            new SearchResultRow(static_cast<int>(i), location_display_name(record, {}),
                                type.empty() ? QStringLiteral("Location") : QString::fromStdString(type),
                                mob_color_css(record), container_);
        row->set_active(static_cast<int>(i) == selected_index_);
        // No scrolling for the mouse: the row is already under it, and moving the list would put
        // another row there.
        connect(row, &SearchResultRow::hovered, this, [this](int index) { select_index(index, false); });
        connect(row, &SearchResultRow::clicked, this, [this](int index) {
            if (index >= 0 && index < result_count())
                emit result_clicked(results_[static_cast<size_t>(index)]);
        });
        rows_layout_->insertWidget(static_cast<int>(i), row);
        rows_.push_back(row);
    }
    if (results_.empty()) {
        hide();
        return;
    }
    // The 8 is the two 3 px margins plus the 1 px frame at top and bottom. Three rows give 3 * 28
    // + 8 = 92; fourteen give exactly 400, and from fifteen on the list scrolls.
    setFixedHeight(std::min(ROW_HEIGHT * result_count() + 8, MAX_HEIGHT));
    scroll_->verticalScrollBar()->setValue(0);
    show();
    raise();
}

void SearchResultsList::move_highlight(int index) {
    if (selected_index_ >= 0 && selected_index_ < static_cast<int>(rows_.size()))
        rows_[static_cast<size_t>(selected_index_)]->set_active(false);
    selected_index_ = index;
    if (index >= 0 && index < static_cast<int>(rows_.size()))
        rows_[static_cast<size_t>(index)]->set_active(true);
}

// Indexes past either end stop at the first or last row, so -2 becomes 0. Nothing is sent when the
// row is already highlighted.
void SearchResultsList::select_index(int index, bool scroll) {
    if (results_.empty()) return;
    const int clamped = std::clamp(index, 0, result_count() - 1);
    if (clamped == selected_index_) return;
    move_highlight(clamped);
    if (scroll) scroll_->ensureWidgetVisible(rows_[static_cast<size_t>(clamped)], 0, 0);
    emit result_hovered(results_[static_cast<size_t>(clamped)]);
}

// With duplicate ids the first row wins. A missing id skips the search, so it can't match records
// that have none, and takes the highlight away.
void SearchResultsList::highlight_by_id(std::optional<int64_t> id) {
    int index = -1;
    if (id) {
        for (size_t i = 0; i < results_.size(); ++i) {
            if (location_id(results_[i]) == id) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    if (index == selected_index_) return;
    move_highlight(index);
}

void SearchResultsList::clear_highlight() { move_highlight(-1); }

// The pointer goes into results_ and is good only until the next set_results.
const Json* SearchResultsList::current_result() const {
    if (selected_index_ < 0 || selected_index_ >= result_count()) return nullptr;
    return &results_[static_cast<size_t>(selected_index_)];
}

void SearchResultsList::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    // A null record tells listeners that nothing is hovered; the highlighted row isn't changed
    // here.
    emit result_hovered(Json());
}

}  // namespace vardant::ui::maps
