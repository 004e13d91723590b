#pragma once
// What the Skills and Professions tabs share: a toolbar with the view toggle,
// a sort box, one filter box and "Clear Filters", and below it a card grid in
// a scroll area or a table. The filter and the view mode are the page's
// fields, which its navigation state reads. GUI thread only.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;

namespace vardant::ui {

class SkillsPage;

// A table cell the user cannot edit, for the tabs' table view.
QTableWidgetItem* plain_item(const QString& text, bool right_aligned = false);

struct CardListTabLayout {
    std::vector<QString> sort_items;
    QString filter_label;  // "Profession:" or "Skill:"
    int box_min_width = 0;
    QStringList table_headers;
};

class CardListTab : public QWidget {
    Q_OBJECT
public:
    CardListTab(SkillsPage& page, QString& view_mode, std::optional<QString>& filter,
                const CardListTabLayout& shape);

    // The grid or the table, by the view mode.
    void refresh();
    // A resize changed the number of cards per row of the grid.
    bool columns_changed() const { return grid_columns() != built_columns_; }
    void toggle_view();
    void clear_filters();
    // Sets the filter box to `text` when it lists it (a changed text refreshes).
    void select_filter(const QString& text);
    // "All" and `names`; the change signal blocked.
    void fill_filter(const QStringList& names);

    QPushButton* view_button_ = nullptr;
    QComboBox* sort_combo_ = nullptr;
    QComboBox* filter_combo_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QTableWidget* table_ = nullptr;

protected:
    virtual void populate_grid() = 0;
    virtual void populate_table() = 0;
    int sort_index() const;
    int grid_columns() const;
    std::optional<std::string> filter_text() const;

    SkillsPage& page_;

private:
    void on_filter_changed(const QString& text);

    QString& view_mode_;
    std::optional<QString>& filter_;
    int built_columns_ = 0;
};

}  // namespace vardant::ui
