/*
 * Builds the style sheets, the two shared ExchangeLook records and the widgets styled from them.
 * overlay() and page() fill a record on first use and hand out that one const object, and
 * button(), view_layout() and the list builders read their settings from it. Both kinds of list go
 * through style_list, which puts a fitted header on the tree and then gives the columns their
 * sizing rules. Those rules belong to the header object, so the header has to be in place first,
 * and the columns must exist before style_list runs.
 */
#include "client/ui/pages/exchange/exchange_look.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "client/exchange/constants.h"
#include "client/ui/fitted_columns.h"
#include "client/ui/theme.h"

namespace vardant::ui {

// The extern declaration in the header gives this const external linkage. It is filled during
// static initialisation, so a static initialiser in another source file cannot rely on it being
// ready.
const QString TITLE_BTN_STYLE = QStringLiteral(
                                    "QPushButton { background: transparent; border: none; border-radius: "
                                    "3px; padding: 0px; margin: 0px; }"
                                    "QPushButton:hover { background: %1; }")
                                    .arg(TAB_HOVER_BG);

// Builds the overlay's button; ExchangeLook::button comes here for a look without a tab bar. With
// no parent given, the caller owns the result until it is placed in a layout or under a widget.
QPushButton* make_btn(const QString& text, bool accent, bool small, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    const QString background = accent ? ACCENT : "rgba(60, 60, 90, 200)";
    const QString color = accent ? "#000" : TEXT_COLOR;
    const QString hover = accent ? "#00aadd" : "rgba(80, 80, 110, 200)";
    const int font_px = small ? 10 : 11;
    // Each arg() step fills the lowest-numbered markers still left: the first takes %1 and %2, the
    // number %3, the last %4 and %5. Swapping the steps would put values in the wrong rules.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 3px;"
                       " padding: 2px 8px; font-weight: bold; font-size: %3px; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:disabled { background: rgba(40, 40, 60, 150); color: %5; }")
            .arg(background, color)
            .arg(font_px)
            .arg(hover, TEXT_DIM));
    button->setFixedHeight(small ? 20 : 24);
    return button;
}

// One sheet for several input types, matched by type selectors, so it can also be set on a
// container and reach the fields inside it. %1 colours the fields, the combo popup and the check
// boxes alike.
QString make_input_style() {
    return QStringLiteral(
               "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox { background: rgba(40, 40, 60, 200);"
               " border: 1px solid rgba(80, 80, 120, 150); border-radius: 3px; color: %1; padding: 2px 4px;"
               " font-size: 11px; min-height: 20px; }"
               "QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus { border-color: %2; }"
               "QComboBox::drop-down { width: 16px; border: none; }"
               "QComboBox QAbstractItemView { background: rgba(30, 30, 45, 240); color: %1;"
               " selection-background-color: %3; border: 1px solid rgba(80, 80, 120, 150); }"
               "QCheckBox { color: %1; font-size: 11px; spacing: 4px; background: transparent; }")
        .arg(TEXT_COLOR, ACCENT, TAB_ACTIVE_BG);
}

// The selectors name both QTreeWidget and QTreeView because list_tree and list_view share the
// sheet. The five strings are filled first, which leaves %6 for the numeric header indent.
QString make_tree_style() {
    return QStringLiteral(
               "QTreeWidget, QTreeView { background: transparent; border: none; color: %1; font-size: 11px; }"
               "QTreeWidget::item, QTreeView::item { padding: 2px 0px; border: none; }"
               "QTreeWidget::item:hover, QTreeView::item:hover { background: %2; }"
               "QTreeWidget::item:selected, QTreeView::item:selected { background: %3; color: white; }"
               "QHeaderView::section { background: %4; color: %5; font-size: 11px; border: none;"
               " border-bottom: 1px solid rgba(80, 80, 120, 80); padding: 4px 8px 4px %6px; min-height: "
               "22px; }")
        .arg(TEXT_COLOR, ROW_HOVER, TAB_ACTIVE_BG, TAB_BG, TEXT_DIM)
        .arg(ui::theme::HEADER_TEXT_INDENT);
}

namespace {

// Shared base of the status and side badges: black text on a filled colour, with the height fixed
// so that badges line up whatever their text.
QLabel* badge(const QString& text, const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedHeight(16);
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: #000; font-weight: bold; font-size: 10px;"
                       " border-radius: 3px; padding: 0px 4px; }")
            .arg(color));
    return label;
}

}  // namespace

// Looks the state up by exact, case-sensitive match, so "active" gives "Active" while "ACTIVE" or
// an empty state falls through to the grey badge. status_color is asked just for states found in
// STATUS_LABELS.
QLabel* status_badge(std::string_view state, QWidget* parent) {
    for (const auto& [name, text] : STATUS_LABELS) {
        if (name == state) {
            const std::string_view color = exchange::constants::status_color(state);
            // The length is passed along because a string_view need not end in a null character.
            return badge(QString::fromUtf8(text.data(), qsizetype(text.size())),
                         QString::fromUtf8(color.data(), qsizetype(color.size())), parent);
        }
    }
    return badge("Unknown", "#666", parent);
}

// Shows the text as given and compares it exactly: "SELL" is green, and whatever else comes in,
// "sell" included, is blue.
QLabel* side_badge(std::string_view side, QWidget* parent) {
    return badge(QString::fromUtf8(side.data(), qsizetype(side.size())),
                 side == "SELL" ? "#4ade80" : "#60a5fa", parent);
}

namespace {

// Page counterpart of make_tree_style, adding a border and an alternate row colour, which shows
// because make_page_look also turns alternating_rows on. %3 and %4 serve both the rows and the
// header; the indent fills %8 last.
QString page_tree_style() {
    return QStringLiteral(
               "QTreeWidget, QTreeView { background: %1; alternate-background-color: %2; color: %3;"
               " border: 1px solid %4; border-radius: 4px; }"
               "QTreeWidget::item, QTreeView::item { padding: 2px 4px; min-height: 24px; }"
               "QTreeWidget::item:selected, QTreeView::item:selected { background: %5; color: white; }"
               "QTreeWidget::item:hover, QTreeView::item:hover { background: %6; }"
               "QHeaderView::section { background: %7; color: %3; border: none;"
               " border-bottom: 1px solid %4; padding: 4px 8px 4px %8px; font-weight: bold; }")
        .arg(theme::PRIMARY, theme::TABLE_ROW_ALT, theme::TEXT, theme::BORDER, theme::ACCENT, theme::HOVER,
             theme::TABLE_HEADER)
        .arg(theme::HEADER_TEXT_INDENT);
}

// Sets what differs from the defaults in ExchangeLook; tab_bar, split_counts and the sorting and
// link switches keep theirs. A changed default there therefore changes the overlay too.
ExchangeLook make_overlay_look() {
    ExchangeLook look;
    look.text = TEXT_COLOR;
    look.text_dim = TEXT_DIM;
    look.accent = ACCENT;
    look.tree_style = make_tree_style();
    look.input_style = make_input_style();
    look.menu_style = QStringLiteral(
                          "QMenu { background: rgba(30, 30, 45, 240); color: %1;"
                          " border: 1px solid rgba(80, 80, 120, 150); padding: 4px; }"
                          "QMenu::item { padding: 4px 16px; }"
                          "QMenu::item:selected { background: %2; }")
                          .arg(TEXT_COLOR, TAB_ACTIVE_BG);
    look.view_margins = QMargins(4, 4, 4, 4);
    look.view_spacing = 4;
    // Keys are ItemColumn values: 1 is type, 2 the joint S/B column, 3 markup, 4 updated. Column
    // 0, the name, has no entry.
    look.item_widths = {{1, 120}, {2, 70}, {3, 105}, {4, 60}};
    look.item_label_style = ExchangeLook::label_style(TEXT_COLOR, 12, true);
    // The selector matches a QFrame whose object name is exchangeMetric, so a box without that
    // name stays unstyled, and labels inside a named one do not inherit the background rule.
    look.metric_box_style =
        QStringLiteral("QFrame#exchangeMetric { background: %1; border-radius: 3px; }").arg(CONTENT_BG);
    look.metric_margins = QMargins(6, 2, 6, 2);
    look.metric_title_style = ExchangeLook::label_style(TEXT_DIM, 9);
    look.metric_value_color = TEXT_COLOR;
    look.section_title_style = ExchangeLook::label_style(ACCENT, 11, true);
    look.loading_text = "Loading...";
    look.loading_style = ExchangeLook::label_style(TEXT_DIM, 11);
    look.folder_button_style = QStringLiteral(
                                   "QPushButton { color: %1; background: transparent;"
                                   " border: 1px solid rgba(80, 80, 120, 100); border-radius: 3px;"
                                   " padding: 2px 8px; font-size: 12px; }"
                                   "QPushButton:hover { background: %2; }")
                                   .arg(ACCENT, TAB_HOVER_BG);
    look.fav_item_color = TEXT_COLOR;
    look.separator_color = TEXT_DIM;
    look.empty_label_style = ExchangeLook::label_style(TEXT_DIM, 12);
    look.order_tree_widths = {40, 55, 85, 70, 60, 55};
    look.summary_style = ExchangeLook::label_style(TEXT_DIM, 10);
    look.login_label_style = ExchangeLook::label_style(TEXT_DIM, 12);
    look.inventory_widths = {70, 40, 70, 70};
    look.trade_widths = {40, 60, 50};
    return look;
}

// Leaves input_style, menu_style, folder_button_style and fav_item_color empty; for the other
// fields it does not set, the defaults in ExchangeLook apply.
ExchangeLook make_page_look() {
    ExchangeLook look;
    look.text = theme::TEXT;
    look.text_dim = theme::TEXT_MUTED;
    look.accent = theme::ACCENT;
    look.tree_style = page_tree_style();
    look.alternating_rows = true;
    look.view_margins = QMargins(16, 12, 16, 12);
    look.view_spacing = 8;
    look.tab_bar = true;
    // Has to agree with item_widths below: splitting the counts makes 2 and 3 Sell and Buy and
    // moves markup from 3 to 4 and updated from 4 to 5.
    look.split_counts = true;
    look.item_widths = {{1, 90}, {2, 50}, {3, 50}, {4, 100}, {5, 80}};
    look.header_button = 28;
    look.header_icon = 18;
    look.item_label_style = ExchangeLook::label_style(theme::TEXT, 14, true);
    look.metric_box_style =
        QStringLiteral("QFrame#exchangeMetric { background: %1; border-radius: 4px; padding: 4px 8px; }")
            .arg(theme::MAIN_DARK);
    look.metric_margins = QMargins(6, 3, 6, 3);
    look.metric_row_spacing = 6;
    look.metric_title_style = ExchangeLook::label_style(theme::TEXT_MUTED, 10);
    look.metric_value_px = 13;
    look.metric_value_color = theme::TEXT;
    look.collapsible_sections = false;
    look.section_title_style = ExchangeLook::label_style(theme::ACCENT, 13, true);
    look.markup_title_by_kind = false;
    look.user_links = false;
    // Keyed by column title, so renaming a column without changing its key here loses the width
    // set for it.
    look.order_widths = {{"Qty", 60},    {"Tier", 45},   {"TiR", 45},    {"Gender", 60}, {"Set", 40},
                         {"Lvl", 40},    {"QR", 40},     {"Value", 70},  {"Markup", 90}, {"Total", 80},
                         {"Planet", 70}, {"Status", 70}, {"Updated", 70}};
    look.create_row_top = 4;
    look.create_row_spacing = 8;
    look.loading_text = "Loading order book...";
    look.loading_style = ExchangeLook::label_style(theme::TEXT_MUTED, 12);
    look.toolbar_spacing = 8;
    look.separator_color = theme::TEXT_MUTED;
    look.empty_label_style = ExchangeLook::label_style(theme::TEXT_MUTED, 13);
    look.sortable_orders = false;
    look.accent_all_filter = false;
    look.order_tree_widths = {50, 60, 100, 80, 80, 80};
    look.summary_style = ExchangeLook::label_style(theme::TEXT_MUTED, 12);
    look.login_label_style = ExchangeLook::label_style(theme::TEXT_MUTED, 13);
    look.inventory_widths = {90, 60, 90, 90};
    look.trade_widths = {60, 80, 80};
    return look;
}

}  // namespace

// The function-local static is built on the first call, once even if threads race for it, and
// lives until program exit, so views may keep the reference.
const ExchangeLook& ExchangeLook::overlay() {
    static const ExchangeLook look = make_overlay_look();
    return look;
}

const ExchangeLook& ExchangeLook::page() {
    static const ExchangeLook look = make_page_look();
    return look;
}

// Gives bare declarations without a selector. For example, label_style(ACCENT, 11, true) yields
// "color: #00ccff; font-size: 11px; font-weight: bold;", and without bold the last part is empty.
QString ExchangeLook::label_style(const QString& color, int px, bool bold) {
    return QStringLiteral("color: %1; font-size: %2px;%3")
        .arg(color)
        .arg(px)
        .arg(bold ? " font-weight: bold;" : "");
}

// tab_bar doubles as the test for the page look. The page's button ignores `small` and has a
// minimum height of 26, where make_btn fixes the height at 20 or 24.
QPushButton* ExchangeLook::button(const QString& text_, bool accent_, bool small, QWidget* parent) const {
    if (!tab_bar) return make_btn(text_, accent_, small, parent);
    auto* button = new QPushButton(text_, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(26);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                       " padding: 4px 12px; font-size: 12px; font-weight: bold; min-height: 26px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(QString(accent_ ? theme::ACCENT : theme::HOVER), QString(accent_ ? "#000" : theme::TEXT),
                 QString(accent_ ? "#00aadd" : theme::BORDER), QString(theme::MAIN_DARK),
                 QString(theme::TEXT_MUTED)));
    return button;
}

// Constructing the layout with `view` installs it there and gives the view ownership. The view
// must not have a layout yet, since Qt refuses to install a second one.
QVBoxLayout* ExchangeLook::view_layout(QWidget* view) const {
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(view_margins);
    column->setSpacing(view_spacing);
    return column;
}

// Needs a tree that already has at least count + 1 columns, because Qt requires a section to exist
// before its resize mode is set. `widths` is read during the call and not kept.
void ExchangeLook::style_list(QTreeView* tree, const int* widths, int count) const {
    tree->setRootIsDecorated(false);
    // Lets Qt measure one row and reuse its height, which keeps long lists quick but requires rows
    // of equal height.
    tree->setUniformRowHeights(true);
    tree->setStyleSheet(tree_style);
    tree->setAlternatingRowColors(alternating_rows);
    QHeaderView* header = fitted_header(tree);
    // Otherwise the last column would also grow into spare room, instead of leaving it to column
    // 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // widths[i] belongs to column i + 1, as column 0 stretches. So {60, 80, 80} sets the floors of
    // columns 1, 2 and 3 in a four-column list.
    for (int i = 0; i < count; ++i) fit_column(header, i + 1, widths[i]);
}

// The columns are created from `headers` before style_list, which addresses them by index;
// `headers` needs one more entry than `count`.
QTreeWidget* ExchangeLook::list_tree(const QStringList& headers, const int* widths, int count,
                                     QWidget* parent) const {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(int(headers.size()));
    tree->setHeaderLabels(headers);
    style_list(tree, widths, count);
    return tree;
}

// The model is set first so that its columns exist when style_list sizes them. The view does not
// take ownership, so the model must be kept alive elsewhere.
QTreeView* ExchangeLook::list_view(QAbstractItemModel* model, const int* widths, int count,
                                   QWidget* parent) const {
    auto* tree = new QTreeView(parent);
    tree->setModel(model);
    style_list(tree, widths, count);
    return tree;
}

namespace {

// Sections as wide as their caption and cells need, never narrower than their floor.
class FittedHeader : public QHeaderView {
public:
    explicit FittedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // Sets how many rows Qt measures when fitting a section to its contents; a wider cell
        // outside that range does not widen its column.
        setResizeContentsPrecision(FITTED_ROWS);
    }
    // Stores the floor without resizing anything, which is why fit_column calls it before setting
    // the resize mode.
    void set_floor(int section, int width) { floors_[section] = width; }

protected:
    // Qt takes the larger of this size and what the measured cells need. With a floor of 60 and a
    // caption needing 42 this returns 60; cells needing 75 still make the column 75 wide.
    QSize sectionSizeFromContents(int section) const override {
        QSize size = QHeaderView::sectionSizeFromContents(section);
        if (const auto floor = floors_.find(section); floor != floors_.end())
            size.setWidth(std::max(size.width(), floor->second));
        return size;
    }

private:
    // Floors by logical section, so they stay with their column if it is moved. A section without
    // an entry has no floor.
    std::map<int, int> floors_;
};

}  // namespace

// Can be called repeatedly: a tree that already has a FittedHeader keeps it along with its floors
// and modes. The class has no Q_OBJECT macro, hence dynamic_cast rather than qobject_cast.
QHeaderView* fitted_header(QTreeView* tree) {
    if (!dynamic_cast<FittedHeader*>(tree->header())) {
        // A header put in place once the view shows stays hidden unless told otherwise.
        const bool hidden = tree->isHeaderHidden();
        // The tree deletes its former header here, so pointers to it and settings made on it are
        // lost. Fetch the header through this function before configuring it.
        tree->setHeader(new FittedHeader(tree));
        tree->setHeaderHidden(hidden);
    }
    return tree->header();
}

// On a plain header the width is dropped and the column just fits its contents. The floor goes in
// first, so the resize that follows the mode change already respects it.
void fit_column(QHeaderView* header, int section, int width) {
    if (auto* fitted = dynamic_cast<FittedHeader*>(header)) fitted->set_floor(section, width);
    header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
}

// Static because the style comes from the caller, who can pass any of a look's label styles, such
// as empty_label_style or loading_style.
QLabel* ExchangeLook::note(const QString& text_, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text_, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

}  // namespace vardant::ui
