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

QTableWidgetItem* plain_item(const QString& text, bool right_aligned) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (right_aligned) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

namespace {
const QString kGrid = QStringLiteral("grid");
const QString kAll = QStringLiteral("All");
}  // namespace

CardListTab::CardListTab(SkillsPage& page, QString& view_mode, std::optional<QString>& filter,
                         const CardListTabLayout& shape)
    : page_(page), view_mode_(view_mode), filter_(filter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* toolbar = new QHBoxLayout;
    _view_button = new QPushButton(QStringLiteral("List View"));
    _view_button->setMinimumWidth(100);
    toolbar->addWidget(_view_button);
    toolbar->addWidget(new QLabel(QStringLiteral("Sort:")));
    _sort_combo = new QComboBox;
    _sort_combo->setMinimumWidth(shape.box_min_width);
    for (const auto& item : shape.sort_items) _sort_combo->addItem(item);
    toolbar->addWidget(_sort_combo);
    toolbar->addWidget(new QLabel(shape.filter_label));
    _filter_combo = new QComboBox;
    _filter_combo->setMinimumWidth(shape.box_min_width);
    _filter_combo->addItem(kAll);
    toolbar->addWidget(_filter_combo);
    _clear_button = new QPushButton(QStringLiteral("Clear Filters"));
    toolbar->addWidget(_clear_button);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    _scroll = new QScrollArea;
    _scroll->setWidgetResizable(true);
    auto* holder = new QWidget;
    holder->setStyleSheet(card_grid_style());
    _grid = new QGridLayout(holder);
    _grid->setSpacing(6);
    _grid->setContentsMargins(0, 0, 0, 12);
    _grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _grid->addWidget(make_grid_notice(QStringLiteral("Loading...")), 0, 0);
    _scroll->setWidget(holder);
    layout->addWidget(_scroll);

    _table = new QTableWidget(0, static_cast<int>(shape.table_headers.size()));
    _table->setHorizontalHeaderLabels(shape.table_headers);
    // The name takes the room left; the others are as wide as caption and figures.
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->hide();
    _table->hide();
    layout->addWidget(_table);

    connect(_view_button, &QPushButton::clicked, this, &CardListTab::toggle_view);
    connect(_sort_combo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(_filter_combo, &QComboBox::currentTextChanged, this, &CardListTab::on_filter_changed);
    connect(_clear_button, &QPushButton::clicked, this, &CardListTab::clear_filters);
}

void CardListTab::refresh() {
    // Until the page's load brought the data, the tab says it is loading: the
    // lists are never fetched here, on the GUI thread.
    if (page_._loads_done == 0) return;
    if (view_mode_ == kGrid) {
        built_columns_ = grid_columns();
        populate_grid();
    } else {
        populate_table();
    }
}

void CardListTab::toggle_view() {
    bool to_list = view_mode_ == kGrid;
    view_mode_ = to_list ? QStringLiteral("list") : kGrid;
    _view_button->setText(to_list ? QStringLiteral("Grid View") : QStringLiteral("List View"));
    _scroll->setVisible(!to_list);
    _table->setVisible(to_list);
    refresh();
}

void CardListTab::on_filter_changed(const QString& text) {
    if (text == kAll) {
        filter_.reset();
    } else {
        filter_ = text;
    }
    refresh();
    page_._emit_nav();
}

void CardListTab::clear_filters() {
    filter_.reset();
    _filter_combo->setCurrentText(kAll);
    _sort_combo->setCurrentIndex(0);
    refresh();
}

void CardListTab::select_filter(const QString& text) { _filter_combo->setCurrentText(text); }

void CardListTab::fill_filter(const QStringList& names) {
    QSignalBlocker blocker(_filter_combo);
    _filter_combo->clear();
    _filter_combo->addItem(kAll);
    _filter_combo->addItems(names);
}

int CardListTab::sort_index() const { return std::max(0, _sort_combo->currentIndex()); }

int CardListTab::grid_columns() const { return skills::grid_columns(_scroll->viewport()->width()); }

std::optional<std::string> CardListTab::filter_text() const {
    if (!filter_) return std::nullopt;
    return filter_->toStdString();
}

}  // namespace vardant::ui
