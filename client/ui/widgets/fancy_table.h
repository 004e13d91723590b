#pragma once
// FancyTable: the one data table of the windowed application. It shows item
// records in columns sized from their content, builds widgets only for the
// rows in view (plus a buffer) and recycles them while scrolling, sorts by
// header clicks, filters by one box per column, and keeps only its first
// columns in a narrow window (compact mode).
//
// Threading: the widget lives on the GUI thread. build_fancy_cache may run on
// any thread; hand its result to set_data on the GUI thread.
//
// Items are never changed. Row signals carry a copy of the item and its index
// in the list given to set_data.
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/json.h"
#include "client/ui/widgets/fancy_cache.h"
#include "client/ui/widgets/fancy_column.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vardant::ui {

class FancyHeaderCell;
class FancyTableRow;

inline constexpr int ROW_HEIGHT_DEFAULT = 28;
inline constexpr int FILTER_HEIGHT = 26;
inline constexpr int FILTER_BOX_HEIGHT = 24;
inline constexpr int FILTER_DEBOUNCE_MS = 200;
inline constexpr int COMPACT_COLUMN_COUNT = 5;
inline constexpr int COMPACT_WIDTH_BREAKPOINT = 1200;
inline constexpr int COMPACT_HYSTERESIS = 20;
inline constexpr int COMPACT_CHECK_DELAY_MS = 150;
inline constexpr int SCROLL_BUFFER_ROWS = 10;
// Right margin of the header, filter and footer strips: the width of the
// body's vertical scroll bar in the global style sheet, so columns line up.
inline constexpr int STRIP_RIGHT_MARGIN = 10;
inline constexpr char ROW_HOVER_COLOR[] = "#263042";

struct FancyTableOptions {
    int row_height = ROW_HEIGHT_DEFAULT;
    bool sortable = true;
    bool searchable = true;
    // Columns kept in compact mode; a table with no more never goes compact.
    int compact_threshold = COMPACT_COLUMN_COUNT;
    // (column key, "ASC" or "DESC") applied by every set_data.
    std::optional<std::pair<std::string, std::string>> default_sort{};
    // Stored for owners that tag rows; nothing is drawn from it.
    std::function<std::string(const Json&)> row_class{};
    QString empty_message = QStringLiteral("No data available");
    // When set, the body is at most this many rows high.
    std::optional<int> max_visible_rows{};
    bool show_toolbar = true;
};

class FancyTable : public QWidget {
    Q_OBJECT
public:
    explicit FancyTable(std::vector<ColumnDef> columns, FancyTableOptions options = {},
                        QWidget* parent = nullptr);
    ~FancyTable() override;

    // Shows a new item list. A precomputed cache is used only when both the
    // rows and the numeric flags (one per column) are given; column i reads
    // the cell `cells[i]` of its rows (its own position when `cells` is
    // empty), so a cache built for more columns is shown without a copy. The
    // columns must be set first (set_columns). All columns become active; a
    // narrow window turns compact mode on again on the next turn of the event
    // loop.
    void set_data(FancyItems items, std::shared_ptr<const FancyCacheRows> cache = nullptr,
                  std::optional<std::vector<bool>> numeric = std::nullopt, std::vector<size_t> cells = {});
    void set_loading();
    // Replaces the columns and leaves compact mode. Held items are shown with
    // the new columns on the next turn of the event loop, unless a set_data
    // comes first.
    void set_columns(std::vector<ColumnDef> columns);
    // Footer rows computed like cells; the column named `label_key` is muted.
    // No rows hide the footer.
    void set_footer(const std::vector<Json>& rows,
                    const std::optional<std::string>& label_key = std::nullopt);

    std::vector<std::string> get_active_column_keys() const;
    int display_count() const { return static_cast<int>(filtered_.size()); }
    int total_count() const { return cache_ ? static_cast<int>(cache_->size()) : 0; }
    bool compact() const { return compact_; }

    // "⚙" and "+": the table connects nothing to them; "+" is hidden until
    // the owner shows it.
    QPushButton* config_button() const { return config_button_; }
    QPushButton* new_button() const { return new_button_; }

    // Parts a test or a tool looks at.
    QScrollArea* body() const { return body_; }
    QLabel* count_label() const { return count_label_; }
    QLabel* empty_label() const { return empty_label_; }
    QLabel* compact_hint() const { return compact_hint_; }
    const std::vector<FancyHeaderCell*>& header_cells() const { return header_cells_; }
    const std::vector<QLineEdit*>& filter_boxes() const { return filter_boxes_; }
    const std::vector<int>& column_widths() const { return widths_; }
    const std::vector<Qt::Alignment>& column_alignments() const { return alignments_; }
    QScrollArea* header_strip() const { return header_strip_; }
    QScrollArea* filter_strip() const { return filter_strip_; }
    QScrollArea* footer_strip() const { return footer_strip_; }

signals:
    void row_clicked(vardant::Json item, int index);
    void row_activated(vardant::Json item, int index);
    // The item under the mouse, or null when the mouse left a row.
    void row_hover(vardant::Json item);
    void sort_changed(QString key, QString direction);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_toolbar(QVBoxLayout* layout);
    void build_strips(QVBoxLayout* layout);

    void sort_rows();
    void filter_rows();
    void auto_size_columns();
    void expand_main_column();
    void rebuild_header_cells();
    void rebuild_filter_boxes(bool carry_texts);
    void update_sort_indicators();
    void update_virtual_size();
    void render_visible();
    void recycle_all_rows();
    void update_count_label();
    void refresh_rows();  // recycle, size, render, count

    void on_header_clicked(int column);
    void apply_filters();
    void check_compact_mode();
    void rebuild_after_column_change();
    void deferred_layout();
    void relayout_to_viewport();

    FancyTableRow* take_row();
    QColor row_background(int display_position) const;
    const Json* item_of(const FancyTableRow* row) const;
    size_t item_count() const;
    int strip_width() const;

    std::vector<ColumnDef> all_columns_;
    std::vector<ColumnDef> active_columns_;
    FancyTableOptions options_;

    FancyItems items_;
    std::shared_ptr<const FancyCacheRows> cache_;
    std::vector<bool> numeric_;
    // Which cell of a cache row each active column reads (fancy_cell_index).
    std::vector<size_t> cells_;
    // The same for every column while cache_ covers them all (from set_data
    // until the columns change): compact mode then reads its columns, the
    // first of all, out of that cache instead of building one.
    bool cache_covers_all_ = false;
    std::vector<bool> all_numeric_;
    std::vector<size_t> all_cells_;
    std::vector<int> widths_;
    std::vector<Qt::Alignment> alignments_;

    std::optional<size_t> sort_column_;
    QString sort_direction_ = QStringLiteral("ASC");
    size_t sort_phase_ = 0;
    std::vector<int> sorted_;
    std::vector<QString> filters_;
    std::vector<int> filtered_;
    bool compact_ = false;
    bool loading_ = false;

    std::vector<FancyTableRow*> pool_;
    std::map<int, FancyTableRow*> active_rows_;
    std::pair<int, int> rendered_range_{-1, -1};

    QWidget* toolbar_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* compact_hint_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* config_button_ = nullptr;
    QScrollArea* header_strip_ = nullptr;
    QWidget* header_inner_ = nullptr;
    QScrollArea* filter_strip_ = nullptr;
    QWidget* filter_inner_ = nullptr;
    QScrollArea* body_ = nullptr;
    QWidget* container_ = nullptr;
    QLabel* empty_label_ = nullptr;
    QScrollArea* footer_strip_ = nullptr;
    QWidget* footer_inner_ = nullptr;
    std::vector<FancyHeaderCell*> header_cells_;
    std::vector<QLineEdit*> filter_boxes_;

    QTimer* filter_timer_ = nullptr;
    QTimer* compact_timer_ = nullptr;
    QTimer* compact_now_timer_ = nullptr;
    QTimer* layout_timer_ = nullptr;
    QTimer* viewport_timer_ = nullptr;
    QTimer* columns_timer_ = nullptr;
};

}  // namespace vardant::ui
