/*
 * Shows a large list while creating widgets only for the rows near the viewport. Data passes
 * through a cell cache into a sorted order and from there into a filtered one, whose positions are
 * the rows on screen; a change at one stage means redoing the later ones. The body scrolls a
 * container as tall as all filtered rows, and row widgets are taken from a pool and refilled as
 * the visible range moves. Header, filter and footer strips follow the body's horizontal scroll
 * bar. Single-shot timers defer work that depends on settled geometry or finished typing.
 */
#include "client/ui/widgets/fancy_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <utility>

#include "client/core/release_elsewhere.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/empty_state.h"
#include "client/ui/widgets/fancy_header_cell.h"
#include "client/ui/widgets/fancy_sort.h"
#include "client/ui/widgets/fancy_table_row.h"
#include "client/ui/widgets/fancy_table_widths.h"

namespace vardant::ui {

namespace {

constexpr int kToolButtonSize = 28;

// The header, filter and footer strips: no scroll bars of their own, moved
// with the body, and a right margin as wide as the body's scroll bar.
class StripArea : public QScrollArea {
public:
    StripArea(const char* background, QWidget* parent) : QScrollArea(parent) {
        setViewportMargins(0, 0, STRIP_RIGHT_MARGIN, 0);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The inner widget keeps the fixed size given to it, so the strip has something to scroll
        // when the columns are wider than the view.
        setWidgetResizable(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(background));
    }
};

// A plain widget that paints the background its object name's rule gives.
QWidget* make_surface(const QString& name, const char* background, QWidget* parent) {
    auto* surface = new QWidget(parent);
    surface->setObjectName(name);
    surface->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector keeps the background on this widget; a bare declaration would also
    // reach its children.
    surface->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(name, background));
    return surface;
}

QWidget* make_line(QWidget* parent) {
    auto* line = make_surface(QStringLiteral("fancyTableLine"), theme::BORDER, parent);
    line->setFixedHeight(1);
    return line;
}

QLabel* make_plain_label(const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Cell values are shown literally; with automatic detection a value that looks like markup
    // would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QPushButton* make_tool_button(const QString& glyph, const QString& tooltip, QWidget* parent) {
    auto* button = new QPushButton(glyph, parent);
    button->setToolTip(tooltip);
    button->setFixedSize(kToolButtonSize, kToolButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 16px; padding: 0px; border: 1px solid %1;"
                                         " border-radius: 4px; background: %2; color: %3; }"
                                         "QPushButton:hover { background: %4; }")
                              .arg(theme::BORDER, theme::SECONDARY, theme::TEXT, theme::PRIMARY));
    return button;
}

// Starting such a timer again while it runs restarts the wait, so a burst of triggers ends in a
// single call.
QTimer* make_single_shot(int interval_ms, QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval_ms);
    return timer;
}

// Removes widgets that may be inside their own event handler right now (a
// click that led the owner to call set_data).
template <class T>
void retire(std::vector<T*>& widgets) {
    for (T* widget : widgets) {
        // Deletion waits for the event loop, so the old widget is hidden now to keep it from
        // showing beside its replacement.
        widget->hide();
        widget->deleteLater();
    }
    widgets.clear();
}

int width_at(const std::vector<int>& widths, size_t index) {
    return index < widths.size() ? widths[index] : MISSING_COLUMN_WIDTH;
}

template <typename T>
std::vector<T> first_of(const std::vector<T>& all, size_t count) {
    // Asking for more than there is returns everything: 5 of a 3-element vector gives 3 elements,
    // and an empty vector stays empty.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

}  // namespace

FancyTable::FancyTable(std::vector<ColumnDef> columns, FancyTableOptions options, QWidget* parent)
    : QWidget(parent), all_columns_(std::move(columns)), options_(std::move(options)) {
    active_columns_ = all_columns_;
    // render_visible divides by the row height, so it must be at least 1.
    options_.row_height = std::max(1, options_.row_height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_toolbar(layout);
    build_strips(layout);

    filter_timer_ = make_single_shot(FILTER_DEBOUNCE_MS, this);
    connect(filter_timer_, &QTimer::timeout, this, &FancyTable::apply_filters);
    compact_timer_ = make_single_shot(COMPACT_CHECK_DELAY_MS, this);
    connect(compact_timer_, &QTimer::timeout, this, &FancyTable::check_compact_mode);
    // Runs the same check as compact_timer_ but on the next turn of the event loop: set_data uses
    // this one, a window resize the delayed one.
    compact_now_timer_ = make_single_shot(0, this);
    connect(compact_now_timer_, &QTimer::timeout, this, &FancyTable::check_compact_mode);
    layout_timer_ = make_single_shot(0, this);
    connect(layout_timer_, &QTimer::timeout, this, &FancyTable::deferred_layout);
    viewport_timer_ = make_single_shot(0, this);
    connect(viewport_timer_, &QTimer::timeout, this, [this] {
        relayout_to_viewport();
        render_visible();
    });
    // Started by set_columns when there are items to show again. It goes through set_data, so the
    // cache is rebuilt for the new columns.
    columns_timer_ = make_single_shot(0, this);
    connect(columns_timer_, &QTimer::timeout, this, [this] { set_data(items_); });

    // An empty table already shows its columns' captions.
    filters_.assign(active_columns_.size(), QString());
    auto_size_columns();
    rebuild_header_cells();
    rebuild_filter_boxes(false);
}

FancyTable::~FancyTable() = default;

void FancyTable::build_toolbar(QVBoxLayout* layout) {
    toolbar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 4);
    bar->setSpacing(8);
    count_label_ =
        make_plain_label(QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED), toolbar_);
    bar->addWidget(count_label_);
    bar->addStretch(1);
    compact_hint_ = make_plain_label(
        QStringLiteral("color: %1; font-size: 11px; font-style: italic;").arg(theme::TEXT_MUTED), toolbar_);
    compact_hint_->setText(QStringLiteral("Widen window to show more columns"));
    compact_hint_->hide();
    bar->addWidget(compact_hint_);
    new_button_ = make_tool_button(QStringLiteral("+"), QStringLiteral("Create new entry"), toolbar_);
    new_button_->hide();
    bar->addWidget(new_button_);
    config_button_ = make_tool_button(QStringLiteral("⚙"), QStringLiteral("Configure columns"), toolbar_);
    bar->addWidget(config_button_);
    toolbar_->setVisible(options_.show_toolbar);
    layout->addWidget(toolbar_);
}

void FancyTable::build_strips(QVBoxLayout* layout) {
    header_strip_ = new StripArea(theme::TABLE_HEADER, this);
    header_strip_->setFixedHeight(options_.row_height);
    header_inner_ = make_surface(QStringLiteral("fancyTableHeader"), theme::TABLE_HEADER, header_strip_);
    header_strip_->setWidget(header_inner_);
    layout->addWidget(header_strip_);
    layout->addWidget(make_line(this));

    filter_strip_ = new StripArea(theme::MAIN_DARK, this);
    filter_strip_->setFixedHeight(FILTER_HEIGHT);
    filter_inner_ = make_surface(QStringLiteral("fancyTableFilters"), theme::MAIN_DARK, filter_strip_);
    // setStyleSheet replaces the whole sheet, so the surface's own background rule is carried over
    // in front of the new one.
    filter_inner_->setStyleSheet(filter_inner_->styleSheet() +
                                 QStringLiteral("QLineEdit { padding: 0px 4px; font-size: 11px; color: %1;"
                                                " background: %2; border: none; border-right: 1px solid %3;"
                                                " border-radius: 0px; }")
                                     .arg(theme::TEXT, theme::MAIN_DARK, theme::BORDER));
    filter_strip_->setWidget(filter_inner_);
    layout->addWidget(filter_strip_);
    QWidget* filter_line = make_line(this);
    layout->addWidget(filter_line);
    filter_strip_->setVisible(options_.searchable);
    filter_line->setVisible(options_.searchable);

    body_ = new QScrollArea(this);
    body_->setFrameShape(QFrame::NoFrame);
    // The container's size comes from update_virtual_size, which makes the scroll bar span all
    // filtered rows although few of them exist as widgets.
    body_->setWidgetResizable(false);
    container_ = make_surface(QStringLiteral("fancyTableBody"), theme::PRIMARY, body_);
    container_->setStyleSheet(container_->styleSheet() +
                              QStringLiteral("QLabel { color: %1; font-size: 12px; padding: 0px 8px;"
                                             " background: transparent; }")
                                  .arg(theme::TEXT));
    body_->setWidget(container_);
    // Below the last row the viewport shows: the table's background, not the window's.
    body_->viewport()->setObjectName(QStringLiteral("fancyTableViewport"));
    body_->viewport()->setAttribute(Qt::WA_StyledBackground);
    body_->viewport()->setStyleSheet(
        QStringLiteral("#fancyTableViewport { background: %1; }").arg(theme::PRIMARY));
    // Routes the viewport's resize events to eventFilter.
    body_->viewport()->installEventFilter(this);
    layout->addWidget(body_, 1);
    // The strips are read when the bar moves, not when the lambda is made, so footer_strip_ may be
    // created further down.
    connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) {
        for (QScrollArea* strip : {header_strip_, filter_strip_, footer_strip_})
            strip->horizontalScrollBar()->setValue(x);
    });
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { render_visible(); });

    // An empty table shows its empty text in the body's place, right under
    // the header, where the rows would start.
    empty_label_ = make_plain_label(empty_state_style(), this);
    empty_label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_label_->setWordWrap(true);
    empty_label_->hide();
    // Has the same stretch as the body, because update_virtual_size shows one of the two in place
    // of the other.
    layout->addWidget(empty_label_, 1);

    footer_strip_ = new StripArea(theme::TABLE_HEADER, this);
    footer_inner_ = make_surface(QStringLiteral("fancyTableFooter"), theme::TABLE_HEADER, footer_strip_);
    footer_strip_->setWidget(footer_inner_);
    footer_strip_->hide();
    layout->addWidget(footer_strip_);
}

void FancyTable::set_data(FancyItems items, std::shared_ptr<const FancyCacheRows> cache,
                          std::optional<std::vector<bool>> numeric, std::vector<size_t> cells) {
    // A rebuild still pending from set_columns is overtaken by this call and would throw away the
    // cache handed in here.
    columns_timer_->stop();
    loading_ = false;
    // Compact mode off always means all columns; the check below turns it on
    // again while the window stays narrow.
    active_columns_ = all_columns_;
    compact_ = false;
    // The list and cache replaced may be the last copies of large ones.
    release_elsewhere(std::exchange(items_, std::move(items)));
    // A cache from the caller counts only together with its numeric flags. If either is missing,
    // the cache is built here from the active columns, and cells_ is emptied because cell and
    // column positions then agree.
    if (cache && numeric) {
        release_elsewhere(std::exchange(cache_, std::move(cache)));
        numeric_ = std::move(*numeric);
        cells_ = std::move(cells);
    } else {
        FancyCache built = build_fancy_cache(items_, active_columns_);
        release_elsewhere(std::exchange(cache_, std::move(built.rows)));
        numeric_ = std::move(built.numeric);
        cells_.clear();
    }
    // At this point the active columns are all columns. The copies below keep the full set, so
    // that rebuild_after_column_change can cut compact mode's share from it and later restore the
    // rest.
    cache_covers_all_ = cache_ != nullptr;
    all_numeric_ = numeric_;
    all_cells_ = cells_;
    filters_.assign(active_columns_.size(), QString());

    // With a default sort, new data returns to it, whatever header was clicked before. If its key
    // isn't among the columns, the present sort stays as long as its position exists. Without a
    // default sort, the rows go back to item order.
    if (options_.default_sort) {
        const auto& [key, direction] = *options_.default_sort;
        const auto found = std::find_if(active_columns_.begin(), active_columns_.end(),
                                        [&key](const ColumnDef& c) { return c.key == key; });
        if (found != active_columns_.end()) {
            sort_column_ = static_cast<size_t>(found - active_columns_.begin());
            sort_direction_ = QString::fromStdString(direction);
            sort_phase_ = 0;
        } else if (sort_column_ && *sort_column_ >= active_columns_.size()) {
            sort_column_.reset();
        }
    } else {
        sort_column_.reset();
    }
    // The order matters: filtering walks sorted_, sizing reads the new cache, and the header cells
    // and filter boxes are placed by the widths just computed. The boxes come back empty to agree
    // with filters_, which was cleared above.
    sort_rows();
    filter_rows();
    auto_size_columns();
    rebuild_header_cells();
    rebuild_filter_boxes(false);
    compact_now_timer_->start();
    refresh_rows();
    // The viewport may not have its final width yet, so the layout is repeated once control is
    // back in the event loop.
    layout_timer_->start();
}

void FancyTable::set_loading() {
    loading_ = true;
    items_.reset();
    cache_.reset();
    cells_.clear();
    cache_covers_all_ = false;
    sorted_.clear();
    // Has to be empty before the sizes change below: that can move the scroll bar and call
    // render_visible, which reads cache_ for any row listed here, and the cache is gone.
    filtered_.clear();
    recycle_all_rows();
    update_virtual_size();
    update_count_label();
}

void FancyTable::set_columns(std::vector<ColumnDef> columns) {
    all_columns_ = std::move(columns);
    active_columns_ = all_columns_;
    compact_ = false;
    // The cache still describes the previous columns, so compact mode must not cut its cells from
    // it.
    cache_covers_all_ = false;
    if (item_count() > 0) {
        // The owner usually hands its own cache to set_data right away.
        columns_timer_->start();
        // The timer's set_data call redoes filters, sort, widths and header; a set_data call from
        // the owner before that cancels it.
        return;
    }
    filters_.assign(active_columns_.size(), QString());
    sort_column_.reset();
    auto_size_columns();
    rebuild_header_cells();
    rebuild_filter_boxes(false);
    compact_hint_->hide();
}

void FancyTable::set_footer(const std::vector<Json>& rows, const std::optional<std::string>& label_key) {
    // Only the lines themselves are listed, since their labels are deleted along with them.
    for (QWidget* old : footer_inner_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    if (rows.empty()) {
        footer_strip_->hide();
        return;
    }
    const int row_height = options_.row_height;
    int total_width = 0;
    for (size_t c = 0; c < active_columns_.size(); ++c) total_width += width_at(widths_, c);
    // Line r starts at r times the row height, so with 30 pixels the third line is at 60. Columns,
    // widths and alignments are those in force at the call.
    for (size_t r = 0; r < rows.size(); ++r) {
        auto* line = new QWidget(footer_inner_);
        line->setGeometry(0, static_cast<int>(r) * row_height, total_width, row_height);
        int x = 0;
        for (size_t c = 0; c < active_columns_.size(); ++c) {
            const ColumnDef& column = active_columns_[c];
            // The column named by label_key gets the muted colour, the others the normal text
            // colour.
            const bool is_label = label_key && column.key == *label_key;
            auto* label = make_plain_label(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;"
                                                          " padding: 0px 8px; background: transparent;")
                                               .arg(is_label ? theme::TEXT_MUTED : theme::TEXT),
                                           line);
            label->setText(fancy_display_text(fancy_raw_value(rows[r], column), column));
            const Qt::Alignment horizontal = c < alignments_.size() ? alignments_[c] : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignVCenter);
            label->setGeometry(x, 0, width_at(widths_, c), row_height);
            x += width_at(widths_, c);
        }
        line->show();
    }
    const int height = row_height * static_cast<int>(rows.size());
    footer_inner_->setFixedSize(total_width, height);
    footer_strip_->setFixedHeight(height);
    footer_strip_->show();
    // The strip follows only changes of the body's bar, so a footer that appears while the table
    // is scrolled sideways needs the present offset set once.
    footer_strip_->horizontalScrollBar()->setValue(body_->horizontalScrollBar()->value());
}

std::vector<std::string> FancyTable::get_active_column_keys() const {
    std::vector<std::string> keys;
    for (const auto& column : active_columns_) keys.push_back(column.key);
    return keys;
}

void FancyTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each resize restarts the wait, so dragging the window edge leads to one check after it
    // pauses.
    if (item_count() > 0) compact_timer_->start();
}

// The body's viewport changes with the table and with its own scroll bars:
// either way the main column must fill it again. Not at once: a resize of the
// container may show a scroll bar and resize the viewport while the container
// is still being sized, and that outer sizing would win with stale widths.
bool FancyTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_->viewport() && event->type() == QEvent::Resize) {
        // Forgetting the range forces the next render_visible to do its work; an unchanged range
        // would make it return early.
        rendered_range_ = {-1, -1};
        viewport_timer_->start();
    }
    return QWidget::eventFilter(watched, event);
}

// Leaves the rows in the pool, so render_visible has to follow, as it does in both callers.
void FancyTable::relayout_to_viewport() {
    if (item_count() == 0) return;
    expand_main_column();
    rebuild_header_cells();
    // Keeps the typed texts, since only the widths change here, not the columns.
    rebuild_filter_boxes(true);
    // Rows take on column widths only when render_visible places them, so those on screen are
    // recycled to pick up the new ones.
    recycle_all_rows();
    update_virtual_size();
}

void FancyTable::deferred_layout() {
    if (item_count() == 0) return;
    relayout_to_viewport();
    render_visible();
}

void FancyTable::sort_rows() {
    const size_t count = cache_ ? cache_->size() : 0;
    // With nothing to sort by, sorted_ becomes 0, 1, 2 and so on up to the cache's size, or empty
    // without a cache.
    if (!cache_ || !sort_column_ || *sort_column_ >= active_columns_.size()) {
        sorted_.resize(count);
        std::iota(sorted_.begin(), sorted_.end(), 0);
        return;
    }
    // Kept in a named variable because the sort spec holds only a view of it, which must stay
    // valid during the call.
    const std::string direction = sort_direction_.toStdString();
    sorted_ =
        fancy_sorted_order(fancy_item_list(items_), *cache_,
                           FancySortSpec{&active_columns_[*sort_column_],
                                         fancy_cell_index(cells_, *sort_column_), direction, sort_phase_});
}

void FancyTable::filter_rows() {
    filtered_ = cache_ ? fancy_filtered_order(*cache_, sorted_, filters_, cells_) : std::vector<int>();
}

void FancyTable::auto_size_columns() {
    // Applies the style sheet's font first; the metrics below would otherwise be those of the
    // unstyled font.
    ensurePolished();
    static const FancyCacheRows no_rows;
    ColumnLayout layout = measure_columns(active_columns_, cache_ ? *cache_ : no_rows, numeric_,
                                          fontMetrics().horizontalAdvance(QLatin1Char('x')), cells_);
    widths_ = std::move(layout.widths);
    alignments_ = std::move(layout.alignments);
    // Counted characters are no measure of a bold caption: never narrower than it.
    for (size_t c = 0; c < active_columns_.size() && c < widths_.size(); ++c) {
        if (!fixed_column_width(active_columns_[c].width))
            widths_[c] =
                std::max(widths_[c], FancyHeaderCell::needed_width(active_columns_[c].header, font()));
    }
    // Comes last, so the main column gets what is left after the captions have widened the others.
    expand_main_column();
}

void FancyTable::expand_main_column() {
    // The ui:: prefix is needed: the member function of the same name hides the free one.
    ui::expand_main_column(widths_, active_columns_, body_->viewport()->width());
}

int FancyTable::strip_width() const {
    int total = 0;
    for (size_t c = 0; c < active_columns_.size(); ++c) total += width_at(widths_, c);
    // Header, filters and body share this width, so their columns line up at any scroll offset.
    // Columns of 100 and 150 in a viewport of 400 give 400, so the backgrounds reach the right
    // edge; in one of 200 they give 250, and the body scrolls.
    return std::max(total, body_->viewport()->width());
}

void FancyTable::rebuild_header_cells() {
    retire(header_cells_);
    int x = 0;
    for (size_t c = 0; c < active_columns_.size(); ++c) {
        const ColumnDef& column = active_columns_[c];
        // The cell's index is the position in active_columns_, which on_header_clicked gets back,
        // so the cells must be rebuilt when the active columns change.
        auto* cell = new FancyHeaderCell(static_cast<int>(c), column.header,
                                         column.sortable && options_.sortable, header_inner_);
        cell->setGeometry(x, 0, width_at(widths_, c), options_.row_height);
        connect(cell, &FancyHeaderCell::clicked, this, &FancyTable::on_header_clicked);
        cell->show();
        header_cells_.push_back(cell);
        x += width_at(widths_, c);
    }
    header_inner_->setFixedSize(strip_width(), options_.row_height);
    // New cells start without an arrow.
    update_sort_indicators();
}

void FancyTable::rebuild_filter_boxes(bool carry_texts) {
    std::vector<QString> texts(active_columns_.size());
    if (carry_texts) {
        // What the boxes hold, so that text still waiting for the debounce survives.
        for (size_t c = 0; c < texts.size(); ++c) {
            // Box texts are matched to columns by position, which is sound only while there are as
            // many boxes as columns; otherwise the filters last applied are used.
            if (filter_boxes_.size() == texts.size())
                texts[c] = filter_boxes_[c]->text();
            else if (c < filters_.size())
                texts[c] = filters_[c];
        }
    }
    retire(filter_boxes_);
    int x = 0;
    const int top = (FILTER_HEIGHT - FILTER_BOX_HEIGHT) / 2;
    for (size_t c = 0; c < active_columns_.size(); ++c) {
        auto* box = new QLineEdit(filter_inner_);
        if (active_columns_[c].searchable && options_.searchable) {
            box->setPlaceholderText(QStringLiteral("Filter..."));
        } else {
            // A column that can't be filtered still gets a box, disabled, because apply_filters
            // pairs boxes and columns by index.
            box->setEnabled(false);
        }
        box->setText(texts[c]);
        box->setGeometry(x, top, width_at(widths_, c), FILTER_BOX_HEIGHT);
        // Connected after setText, so that filling in carried text doesn't start the debounce. A
        // timer already running goes on and reads these new boxes when it fires.
        connect(box, &QLineEdit::textChanged, filter_timer_, qOverload<>(&QTimer::start));
        box->show();
        filter_boxes_.push_back(box);
        x += width_at(widths_, c);
    }
    filter_inner_->setFixedSize(strip_width(), FILTER_HEIGHT);
}

void FancyTable::update_sort_indicators() {
    for (FancyHeaderCell* cell : header_cells_) {
        const auto column = static_cast<size_t>(cell->column());
        if (!sort_column_ || *sort_column_ != column || column >= active_columns_.size()) {
            cell->set_sort_indicator(std::nullopt);
            continue;
        }
        std::optional<QString> color;
        const auto& phases = active_columns_[column].sort_phases;
        // Without a phase in range the colour stays unset, and the header cell uses its default.
        if (phases && sort_phase_ < phases->size()) color = (*phases)[sort_phase_].color;
        cell->set_sort_indicator(sort_direction_, color);
    }
}

void FancyTable::update_virtual_size() {
    const int count = static_cast<int>(filtered_.size());
    const int row_height = options_.row_height;
    // With 1000 rows of 30 pixels the container is 30000 pixels high, whatever number of row
    // widgets exists.
    container_->setFixedSize(strip_width(), std::max(count * row_height, 1));
    if (options_.max_visible_rows) {
        // The body shrinks to fit short lists: 3 rows of 30 pixels with a limit of 10 give 3 * 30
        // + 2 = 92, and 25 rows give 302.
        const int rows = count == 0 ? 1 : std::min(count, std::max(0, *options_.max_visible_rows));
        body_->setFixedHeight(rows * row_height + 2);
    }
    body_->setVisible(count > 0);
    if (count > 0) {
        empty_label_->hide();
        return;
    }
    // Items exist but none is visible, so the filters must have removed them all; otherwise there
    // is no data, or it is still loading.
    if (item_count() > 0) {
        empty_label_->setText(QStringLiteral("No results matching filters"));
    } else {
        empty_label_->setText(loading_ ? QStringLiteral("Loading...") : options_.empty_message);
    }
    empty_label_->show();
}

void FancyTable::render_visible() {
    if (filtered_.empty()) {
        recycle_all_rows();
        return;
    }
    const int viewport_height = body_->viewport()->height();
    // The body has no height yet, so there is nothing to place; the viewport's resize event brings
    // another call.
    if (viewport_height <= 0) return;
    const int row_height = options_.row_height;
    const int count = static_cast<int>(filtered_.size());
    const int position = body_->verticalScrollBar()->value();
    // With rows of 30 pixels, a viewport of 300 and a position of 95, rows 3 to 13 are in view.
    // The range adds the buffer on both sides and is half-open, hence the + 1 at its end, and it
    // is cut to the rows that exist.
    const int first = position / row_height;
    const int last = (position + viewport_height) / row_height;
    const std::pair<int, int> range{std::max(0, first - SCROLL_BUFFER_ROWS),
                                    std::min(count, last + SCROLL_BUFFER_ROWS + 1)};
    // Most scroll steps stay within the same rows and end here. Code that changes what the rows
    // show must therefore call recycle_all_rows first, which resets the range.
    if (range == rendered_range_) return;
    rendered_range_ = range;

    // Rows leaving the range go to the pool before new ones are needed, so the loop below can
    // reuse them. Rows that stay aren't touched.
    for (auto it = active_rows_.begin(); it != active_rows_.end();) {
        if (it->first >= range.first && it->first < range.second) {
            ++it;
            continue;
        }
        it->second->hide();
        pool_.push_back(it->second);
        it = active_rows_.erase(it);
    }
    std::vector<QString> texts;
    for (int display = range.first; display < range.second; ++display) {
        if (active_rows_.count(display)) continue;
        FancyTableRow* row = take_row();
        // A position on screen leads through filtered_ to the item's index, which is also its row
        // in the cache.
        const int item = filtered_[static_cast<size_t>(display)];
        texts.clear();
        for (size_t c = 0; c < active_columns_.size(); ++c) {
            const size_t cell = fancy_cell_index(cells_, c);
            // Texts go to labels by position, so skipping a missing cell instead of stopping would
            // shift the later texts into the wrong columns.
            if (cell >= cache_->columns()) break;
            texts.push_back(cache_->display(static_cast<size_t>(item), cell));
        }
        // A pooled row still carries its former item, so text, background, widths and position are
        // all set again.
        row->set_data(display, item, texts, row_background(display));
        row->configure_columns(widths_, alignments_);
        row->move(0, display * row_height);
        row->show();
        active_rows_[display] = row;
    }
}

FancyTableRow* FancyTable::take_row() {
    const int labels = static_cast<int>(active_columns_.size());
    if (!pool_.empty()) {
        FancyTableRow* row = pool_.back();
        pool_.pop_back();
        // A pooled row has the label count of the columns it was made for. After compact mode or
        // new columns change that number it no longer fits and is dropped for a new one.
        if (row->label_count() == labels) return row;
        row->deleteLater();  // it may be inside its own click handler
    }
    auto* row = new FancyTableRow(labels, options_.row_height, container_);
    // Connected once, when the widget is made. The handlers ask the row for its item when the
    // signal arrives, so they stay right after the row has been reused for another item.
    connect(row, &FancyTableRow::pressed, this, [this](FancyTableRow* r) {
        if (const Json* item = item_of(r)) emit row_clicked(*item, r->item_index());
    });
    connect(row, &FancyTableRow::double_clicked, this, [this](FancyTableRow* r) {
        if (const Json* item = item_of(r)) emit row_activated(*item, r->item_index());
    });
    connect(row, &FancyTableRow::entered, this, [this](FancyTableRow* r) {
        r->set_background(QColor(ROW_HOVER_COLOR));
        if (const Json* item = item_of(r)) emit row_hover(*item);
    });
    connect(row, &FancyTableRow::left, this, [this](FancyTableRow* r) {
        // Restores the stripe colour from the row's present position rather than from a remembered
        // colour.
        r->set_background(row_background(r->display_position()));
        // A null value tells listeners that the pointer has left the row.
        if (item_of(r)) emit row_hover(Json());
    });
    return row;
}

void FancyTable::recycle_all_rows() {
    for (auto& [display, row] : active_rows_) {
        row->hide();
        pool_.push_back(row);
    }
    active_rows_.clear();
    // An impossible range makes the next render_visible fill the rows again even if the scroll
    // position is the same.
    rendered_range_ = {-1, -1};
}

void FancyTable::refresh_rows() {
    // Recycling comes first: resizing the container can move the scroll bar and trigger a render,
    // which must not find rows with old contents.
    recycle_all_rows();
    update_virtual_size();
    render_visible();
    update_count_label();
}

QColor FancyTable::row_background(int display_position) const {
    // Stripes go by position on screen, not by item, so they keep alternating after sorting and
    // filtering.
    return QColor(display_position % 2 == 1 ? theme::TABLE_ROW_ALT : theme::PRIMARY);
}

const Json* FancyTable::item_of(const FancyTableRow* row) const {
    const Json& list = fancy_item_list(items_);
    const int index = row->item_index();
    // A row can still send a signal after the list was replaced by a shorter one, so its index is
    // checked. The pointer returned is into the list held by items_ and lasts only as long as that
    // list.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

size_t FancyTable::item_count() const { return fancy_item_list(items_).size(); }

void FancyTable::update_count_label() {
    compact_hint_->setVisible(compact_);
    if (loading_) {
        count_label_->setText(QStringLiteral("Loading..."));
        return;
    }
    const auto total = static_cast<qsizetype>(item_count());
    const auto visible = static_cast<qsizetype>(filtered_.size());
    // Reads "120 items" when nothing is filtered out and "7 / 120 items" otherwise; compact mode
    // appends, for example, " · 4 of 9 columns".
    QString text = visible == total ? QStringLiteral("%1 items").arg(total)
                                    : QStringLiteral("%1 / %2 items").arg(visible).arg(total);
    if (compact_) {
        text += QStringLiteral(" · %1 of %2 columns").arg(active_columns_.size()).arg(all_columns_.size());
    }
    count_label_->setText(text);
}

void FancyTable::on_header_clicked(int column_index) {
    const auto column = static_cast<size_t>(column_index);
    if (column >= active_columns_.size() || !options_.sortable || !active_columns_[column].sortable) return;
    const auto& phases = active_columns_[column].sort_phases;
    // Comparing with the optional directly also covers the unsorted table, as an empty optional
    // equals no column.
    const bool same = sort_column_ == column;
    if (phases && !phases->empty()) {
        // Three phases run 0, 1, 2 and back to 0 with repeated clicks, and a click on another
        // column starts at 0. The phase, not a toggle, supplies the direction.
        sort_phase_ = same ? (sort_phase_ + 1) % phases->size() : 0;
        sort_direction_ = QString::fromStdString((*phases)[sort_phase_].order);
    } else if (same) {
        sort_direction_ =
            sort_direction_ == QLatin1String("ASC") ? QStringLiteral("DESC") : QStringLiteral("ASC");
    } else {
        sort_direction_ = QStringLiteral("ASC");
        sort_phase_ = 0;
    }
    sort_column_ = column;
    // The cache and the widths still hold, so only the two orders, the arrows and the rows are
    // redone, and typed filters survive.
    sort_rows();
    filter_rows();
    update_sort_indicators();
    refresh_rows();
    // Sent last, so that a listener finds the table already in its new order.
    emit sort_changed(QString::fromStdString(active_columns_[column].key), sort_direction_);
}

void FancyTable::apply_filters() {
    filters_.assign(active_columns_.size(), QString());
    for (size_t c = 0; c < filter_boxes_.size() && c < filters_.size(); ++c)
        filters_[c] = filter_boxes_[c]->text();
    // sorted_ doesn't depend on the filters, so typing never costs a new sort.
    filter_rows();
    refresh_rows();
}

void FancyTable::check_compact_mode() {
    // Compact mode keeps this many leading columns; a table with no more than that has nothing to
    // hide.
    const auto threshold = static_cast<size_t>(std::max(0, options_.compact_threshold));
    if (item_count() == 0 || all_columns_.size() <= threshold) return;
    const int width = window()->width();
    // The two limits differ so that a window dragged around the breakpoint doesn't flip back and
    // forth: between them the present mode stays. Without a change the function returns before the
    // rebuild, which would clear the filters.
    if (!compact_ && width < COMPACT_WIDTH_BREAKPOINT) {
        compact_ = true;
        active_columns_.assign(all_columns_.begin(),
                               all_columns_.begin() + static_cast<std::ptrdiff_t>(threshold));
    } else if (compact_ && width >= COMPACT_WIDTH_BREAKPOINT + COMPACT_HYSTERESIS) {
        compact_ = false;
        active_columns_ = all_columns_;
    } else {
        return;
    }
    rebuild_after_column_change();
}

void FancyTable::rebuild_after_column_change() {
    // Holds while the cache in place was set by set_data for all columns, in which case switching
    // modes only changes which cells are read.
    if (cache_covers_all_ && cache_) {
        // The active columns are the first of all: read their cells out of
        // the cache there is (a large one takes long to build again).
        numeric_ = first_of(all_numeric_, active_columns_.size());
        cells_ = first_of(all_cells_, active_columns_.size());
    } else {
        FancyCache built = build_fancy_cache(items_, active_columns_);
        cache_ = std::move(built.rows);
        numeric_ = std::move(built.numeric);
        cells_.clear();
    }
    // The sort refers to its column by position, which stays correct because compact mode keeps
    // the leading columns. If the sorted column is now hidden, the rows return to item order.
    if (sort_column_ && *sort_column_ >= active_columns_.size()) sort_column_.reset();
    filters_.assign(active_columns_.size(), QString());
    sort_rows();
    filter_rows();
    auto_size_columns();
    rebuild_header_cells();
    rebuild_filter_boxes(false);
    refresh_rows();
}

}  // namespace vardant::ui
