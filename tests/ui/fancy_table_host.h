#pragma once
// A FancyTable inside a top-level window whose size a test sets, with the
// views a test needs: the rows on screen in display order and their texts.
// Waits run the event loop (QTest::qWaitFor), so the table's timers fire.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_header_cell.h"
#include "client/ui/widgets/fancy_table.h"
#include "client/ui/widgets/fancy_table_row.h"

namespace vardant::test {

inline ui::FancyItems items_from(const char* json) { return std::make_shared<const Json>(Json::parse(json)); }

inline ui::ColumnDef column(const char* key, const char* header = nullptr) {
    ui::ColumnDef def;
    def.key = key;
    def.header = QString::fromUtf8(header ? header : key);
    return def;
}

class TableHost {
public:
    explicit TableHost(std::vector<ui::ColumnDef> columns, ui::FancyTableOptions options = {},
                       int width = 1300, int height = 800) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        table = new ui::FancyTable(std::move(columns), std::move(options), &window);
        layout->addWidget(table);
        window.resize(width, height);
        window.show();
        window_exposed = QTest::qWaitForWindowExposed(&window);
    }

    // set_data, then one turn for the deferred layout and compact check.
    void show_items(const ui::FancyItems& items) {
        table->set_data(items);
        settle();
    }

    // Runs the event loop until the zero-delay timers of the table have run.
    static void settle() { QTest::qWait(1); }

    void resize(int width) {
        window.resize(width, window.height());
        settle();
    }

    std::vector<ui::FancyTableRow*> all_row_widgets() const {
        const auto list = table->body()->widget()->findChildren<ui::FancyTableRow*>();
        return {list.begin(), list.end()};
    }

    std::vector<ui::FancyTableRow*> visible_rows() const {
        std::vector<ui::FancyTableRow*> rows;
        for (auto* row : all_row_widgets()) {
            if (row->isVisibleTo(table)) rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(),
                  [](auto* a, auto* b) { return a->display_position() < b->display_position(); });
        return rows;
    }

    // The texts of one column in display order, over the rows built.
    std::vector<std::string> column_texts(int column) const {
        std::vector<std::string> texts;
        for (auto* row : visible_rows()) texts.push_back(row->text(column).toStdString());
        return texts;
    }

    std::vector<int> item_indices() const {
        std::vector<int> indices;
        for (auto* row : visible_rows()) indices.push_back(row->item_index());
        return indices;
    }

    void click_header(int column) const {
        QTest::mouseClick(table->header_cells().at(static_cast<size_t>(column)), Qt::LeftButton);
    }

    // Types into a filter box and waits until the debounced filter applied.
    bool type_filter(int column, const QString& text) const {
        QLineEdit* box = table->filter_boxes().at(static_cast<size_t>(column));
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
        return QTest::qWaitFor([this] { return !filter_pending(); }, 5000);
    }

    // The filter debounce is running.
    bool filter_pending() const {
        for (QTimer* timer : table->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->isActive() && timer->interval() == ui::FILTER_DEBOUNCE_MS) return true;
        }
        return false;
    }

    QWidget window;
    ui::FancyTable* table = nullptr;
    bool window_exposed = false;
};

}  // namespace vardant::test
