/*
 * Builds the widgets common to the card tabs and turns each toolbar action into a rebuild of the
 * shown view. View mode and filter are references to the page's own fields, so the page sees a
 * change at once and has to outlive the tab. Every rebuild goes through refresh, which picks the
 * subclass's populate_grid or populate_table; these read their choices back through sort_index,
 * grid_columns and filter_text. Nothing is built before the page's first load is done.
 */
#include "client/ui/pages/skills/card_list_tab.h"
#include "client/ui/pages/skills/skills_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "client/skills/skill_listing.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"

namespace vardant::ui {

// Takes the editable flag off the cell itself, so the cell stays read-only whatever edit triggers
// its table has.
QTableWidgetItem* plain_item(const QString& text, bool right_aligned) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (right_aligned) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

namespace {
// Any view mode other than this text counts as the table.
const QString kGrid = QStringLiteral("grid");
// Stands for "no filter" in the box; on_filter_changed compares with it, so the entry's text and
// this constant must stay the same.
const QString kAll = QStringLiteral("All");
}  // namespace

// The grid starts visible and the table hidden without a look at view_mode_, so the page's field
// has to hold "grid" by now for the two to agree.
CardListTab::CardListTab(SkillsPage& page, QString& view_mode, std::optional<QString>& filter,
                         const CardListTabLayout& shape)
    : page_(page), view_mode_(view_mode), filter_(filter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* toolbar = new QHBoxLayout;
    view_button_ = new QPushButton(QStringLiteral("List View"));
    view_button_->setMinimumWidth(100);
    toolbar->addWidget(view_button_);
    toolbar->addWidget(new QLabel(QStringLiteral("Sort:")));
    sort_combo_ = new QComboBox;
    sort_combo_->setMinimumWidth(shape.box_min_width);
    for (const auto& item : shape.sort_items) sort_combo_->addItem(item);
    toolbar->addWidget(sort_combo_);
    toolbar->addWidget(new QLabel(shape.filter_label));
    filter_combo_ = new QComboBox;
    filter_combo_->setMinimumWidth(shape.box_min_width);
    filter_combo_->addItem(kAll);
    toolbar->addWidget(filter_combo_);
    clear_button_ = new QPushButton(QStringLiteral("Clear Filters"));
    toolbar->addWidget(clear_button_);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    auto* holder = new QWidget;
    holder->setStyleSheet(card_grid_style());
    grid_ = new QGridLayout(holder);
    grid_->setSpacing(6);
    grid_->setContentsMargins(0, 0, 0, 12);
    // Keeps a few cards packed in the top left corner instead of spread over the whole viewport.
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    grid_->addWidget(make_grid_notice(QStringLiteral("Loading...")), 0, 0);
    scroll_->setWidget(holder);
    layout->addWidget(scroll_);

    table_ = new QTableWidget(0, static_cast<int>(shape.table_headers.size()));
    table_->setHorizontalHeaderLabels(shape.table_headers);
    // The name takes the room left; the others are as wide as caption and figures.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise set column 0 back to its
    // contents' width.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->hide();
    layout->addWidget(table_);

    // Connected last: filling the boxes above already changes their index and text, and a refresh
    // from here would call a pure virtual method while the subclass is not yet constructed.
    connect(view_button_, &QPushButton::clicked, this, &CardListTab::toggle_view);
    connect(sort_combo_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(filter_combo_, &QComboBox::currentTextChanged, this, &CardListTab::on_filter_changed);
    connect(clear_button_, &QPushButton::clicked, this, &CardListTab::clear_filters);
}

void CardListTab::refresh() {
    // Until the page's load brought the data, the tab says it is loading: the
    // lists are never fetched here, on the GUI thread.
    if (page_.loads_done_ == 0) return;
    if (view_mode_ == kGrid) {
        // Kept for columns_changed, which compares it with the current width so that a resize
        // needs a rebuild only when the cards per row differ.
        built_columns_ = grid_columns();
        populate_grid();
    } else {
        populate_table();
    }
}

// The button names the view a click leads to, not the one shown. Before the first load the views
// still swap, and refresh then returns early.
void CardListTab::toggle_view() {
    bool to_list = view_mode_ == kGrid;
    view_mode_ = to_list ? QStringLiteral("list") : kGrid;
    view_button_->setText(to_list ? QStringLiteral("Grid View") : QStringLiteral("List View"));
    scroll_->setVisible(!to_list);
    table_->setVisible(to_list);
    refresh();
}

// filter_ is set first because both refresh, through filter_text, and the page's navigation state
// read it.
void CardListTab::on_filter_changed(const QString& text) {
    if (text == kAll) {
        filter_.reset();
    } else {
        filter_ = text;
    }
    refresh();
    page_.emit_nav();
}

// A box signals only when its value really changes, so the last refresh covers the case where both
// already stood at their first entry. If both change, the view is built three times: once for each
// box and once here.
void CardListTab::clear_filters() {
    filter_.reset();
    filter_combo_->setCurrentText(kAll);
    sort_combo_->setCurrentIndex(0);
    refresh();
}

// Choosing the entry that is already current sends no signal, so nothing is rebuilt then.
void CardListTab::select_filter(const QString& text) { filter_combo_->setCurrentText(text); }

void CardListTab::fill_filter(const QStringList& names) {
    // Without the blocker, clearing and refilling would run on_filter_changed, which overwrites
    // filter_ and emits navigation for a change the user did not make.
    QSignalBlocker blocker(filter_combo_);
    filter_combo_->clear();
    filter_combo_->addItem(kAll);
    filter_combo_->addItems(names);
}

// An empty box has index -1; it is taken as the first sort order.
int CardListTab::sort_index() const { return std::max(0, sort_combo_->currentIndex()); }

// Measures the viewport rather than the tab, since only that width is there for cards.
int CardListTab::grid_columns() const { return skills::grid_columns(scroll_->viewport()->width()); }

std::optional<std::string> CardListTab::filter_text() const {
    if (!filter_) return std::nullopt;
    return filter_->toStdString();
}

}  // namespace vardant::ui
