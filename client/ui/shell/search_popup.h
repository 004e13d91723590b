#pragma once
// SearchResultsPopup, the grouped drop-down under the title-bar search, on
// the entity-type vocabulary (client/ui/entity_types.h). GUI thread only.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/entity_types.h"

class QScrollArea;
class QVBoxLayout;

namespace vardant::ui {

// The grouped result list: at most MAX_PER_CATEGORY rows per type and
// MAX_TOTAL in all; the best-scored group first. A separate frameless tool
// window that never takes the keyboard focus (the search field keeps it and
// hands keys over through handle_key).
class SearchResultsPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr int MAX_PER_CATEGORY = 5;
    static constexpr int MAX_TOTAL = 20;

    explicit SearchResultsPopup(QWidget* parent = nullptr);

    // `results`: a list ranked best first, each record carrying "_score".
    // No row at all shows the offer to add `query` to the wiki.
    void set_results(const Json& results, const QString& query);
    // Fixes the width, caps the height (the rows scroll past it), shows, raises.
    void show_popup(int max_height, int width);
    // Up, Down, Enter, Return and Escape; true when the key was used.
    bool handle_key(int key);
    // The previous row gets its normal look, a valid new one the highlight.
    void set_highlight(int index);

    // Result records and their rows in row order (the empty state's category
    // rows are not among them).
    std::vector<Json> flat_results_;
    std::vector<QWidget*> row_widgets_;
    int highlighted_index_ = -1;
    bool has_used_arrows_ = false;
    QString query_;

signals:
    void result_selected(const vardant::Json& record);
    void search_submitted(const QString& text);
    void create_requested(const QString& path);

private:
    void build_empty_state(const QString& query);
    void add_header(const QString& name);
    void add_result_row(const Json& record);

    QScrollArea* scroll_ = nullptr;
    QWidget* rows_area_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
};

}  // namespace vardant::ui
