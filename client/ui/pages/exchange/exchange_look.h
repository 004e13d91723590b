#pragma once
// The exchange windows' translucent look: palette, button and input styles,
// and the small state and side badges. The overlay, its views and the order
// and quick-trade dialogs take their colours from here.
#include <QMargins>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QLabel;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

namespace vardant::ui {

inline constexpr const char* TITLE_BG = "rgba(30, 30, 45, 200)";
inline constexpr const char* TAB_BG = "rgba(25, 25, 40, 180)";
inline constexpr const char* TAB_ACTIVE_BG = "rgba(60, 60, 90, 200)";
inline constexpr const char* TAB_HOVER_BG = "rgba(50, 50, 70, 180)";
inline constexpr const char* CONTENT_BG = "rgba(30, 30, 45, 160)";
inline constexpr const char* TEXT_COLOR = "#e0e0e0";
inline constexpr const char* TEXT_DIM = "#999999";
inline constexpr const char* ACCENT = "#00ccff";
inline constexpr const char* ROW_HOVER = "rgba(50, 50, 80, 120)";

// Close and details buttons of a title bar.
extern const QString TITLE_BTN_STYLE;

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> STATUS_LABELS = {{
    {"active", "Active"},
    {"stale", "Stale"},
    {"expired", "Expired"},
    {"terminated", "Terminated"},
    {"closed", "Closed"},
}};

QPushButton* make_btn(const QString& text, bool accent = false, bool small = false,
                      QWidget* parent = nullptr);
QString make_input_style();
QString make_tree_style();
QLabel* status_badge(std::string_view state, QWidget* parent = nullptr);
// The tree's header, made one whose columns can fit their contents.
QHeaderView* fitted_header(QTreeView* tree);
// A column as wide as its caption and cells need, so neither is cut, and at
// least `width` wide (on a fitted header).
void fit_column(QHeaderView* header, int section, int width);
QLabel* side_badge(std::string_view side, QWidget* parent = nullptr);

// Everything in which the exchange views of the in-game window and of the
// main window's page differ: the views themselves are built once, from one
// of these two looks.
struct ExchangeLook {
    static const ExchangeLook& overlay();
    static const ExchangeLook& page();

    // A push button in this look's style; `small` only counts in the window.
    QPushButton* button(const QString& text, bool accent, bool small, QWidget* parent) const;
    // A label of `color` at `px` pixels, optionally bold.
    static QString label_style(const QString& color, int px, bool bold = false);
    // A view's column layout, with this look's margins and spacing.
    QVBoxLayout* view_layout(QWidget* view) const;
    // A flat list whose first column stretches and whose others have the given widths.
    template <size_t N>
    QTreeWidget* list_tree(const QStringList& headers, const std::array<int, N>& widths,
                           QWidget* parent) const {
        return list_tree(headers, widths.data(), int(N), parent);
    }
    QTreeWidget* list_tree(const QStringList& headers, const int* widths, int count, QWidget* parent) const;
    // The same list over a model, which gives the captions.
    template <size_t N>
    QTreeView* list_view(QAbstractItemModel* model, const std::array<int, N>& widths, QWidget* parent) const {
        return list_view(model, widths.data(), int(N), parent);
    }
    QTreeView* list_view(QAbstractItemModel* model, const int* widths, int count, QWidget* parent) const;
    // What both lists share: the look, the stretching first column and the fitted others.
    void style_list(QTreeView* tree, const int* widths, int count) const;
    // A centred note such as "Log in to view your orders".
    static QLabel* note(const QString& text, const QString& style, QWidget* parent);

    QString text;
    QString text_dim;
    QString accent;
    QString tree_style;
    // Every tree but the favourites tree.
    bool alternating_rows = false;
    // Empty: the main window's own style.
    QString input_style;
    QString menu_style;
    QMargins view_margins;
    int view_spacing = 4;

    // Icon strip at the window's left edge, or a bar of text tabs on top.
    bool tab_bar = false;
    // Sell and Buy columns instead of one painted S/B column.
    bool split_counts = false;
    // (column, width) of the item list's fixed columns.
    std::vector<std::pair<int, int>> item_widths;

    // Order book.
    int header_button = 22;
    int header_icon = 16;
    QString item_label_style;
    QString metric_box_style;
    QMargins metric_margins;
    int metric_row_spacing = 4;
    QString metric_title_style;
    int metric_value_px = 11;
    QString metric_value_color;
    bool collapsible_sections = true;
    QString section_title_style;
    // The markup column named after the item's kind ("MU (%)", "MU (+PED)"), else "Markup".
    bool markup_title_by_kind = true;
    // Seller and buyer cells open the user's profile.
    bool user_links = true;
    // Widths of the book's columns by title; missing: the column's own.
    std::map<QString, int> order_widths;
    int create_row_top = 2;
    int create_row_spacing = 4;
    QString loading_text;
    QString loading_style;

    // Favourites.
    QString folder_button_style;
    int toolbar_spacing = 4;
    // Empty: the tree's own colour.
    QString fav_item_color;
    QString separator_color;
    QString empty_label_style;

    // My Orders: sortable by header, or listed by state and category.
    bool sortable_orders = true;
    // "All" as the accent button among the side filters.
    bool accent_all_filter = true;
    std::array<int, 6> order_tree_widths{};
    QString summary_style;
    QString login_label_style;

    std::array<int, 4> inventory_widths{};
    std::array<int, 3> trade_widths{};
};

}  // namespace vardant::ui
