/*
 * Fills one tab with the skills that pass the profession filter, either as cards in a grid or as
 * rows of a table, and lets the user correct a skill's points in place. Both views draw on the
 * same filtered_skills() result and take points from the manager's values, with 0 for a skill that
 * has none. A click leads to the skill's professions and a changed number goes to the page's
 * on_skill_value_edited(); this code stores no points itself. In the table, a click waits on a
 * timer so that a double click can cancel it and open the points cell instead.
 */
#include "client/ui/pages/skills/skills_tab.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "client/core/numbers.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_files.h"
#include "client/skills/skill_listing.h"
#include "client/ui/pages/skills/skill_card.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Must match the place of "Points" in the headers of skills_tab_layout() and in the items array of
// populate_table(). Both edit handlers tell the editable column by this index.
constexpr int kPointsColumn = 3;

}  // namespace

namespace {

CardListTabLayout skills_tab_layout() {
    CardListTabLayout shape;
    // The index chosen from this list is later cast straight to skills::SkillSort, so the order of
    // SKILL_SORT_ITEMS has to follow the values of that enum.
    for (auto item : skills::SKILL_SORT_ITEMS)
        shape.sort_items.push_back(QString::fromUtf8(item.data(), item.size()));
    shape.filter_label = QStringLiteral("Profession:");
    shape.box_min_width = 160;
    shape.table_headers = {QStringLiteral("Name"),   QStringLiteral("Category"), QStringLiteral("Level"),
                           QStringLiteral("Points"), QStringLiteral("HP"),       QStringLiteral("Badges")};
    return shape;
}

}  // namespace

SkillsTab::SkillsTab(SkillsPage& page)
    : CardListTab(page, page.skills_view_mode_, page.skill_filter_profession_, skills_tab_layout()) {
    row_click_timer_.setSingleShot(true);
    connect(&row_click_timer_, &QTimer::timeout, this,
            [this] { page_.navigate_to_professions_for_skill(pending_row_skill_); });
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        QTableWidgetItem* name = table_->item(row, 0);
        if (!name) return;
        // The name is stored rather than the row number, since the table may be sorted or refilled
        // before the timer fires.
        pending_row_skill_ = name->text();
        // Starting a running timer restarts it, so after quick clicks on two rows only the last
        // one leads anywhere.
        row_click_timer_.start(QApplication::doubleClickInterval());
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, &SkillsTab::on_cell_double_clicked);
    connect(table_, &QTableWidget::itemChanged, this, &SkillsTab::on_item_changed);
}

void SkillsTab::populate_grid() {
    // The cards of skills shown again are kept and given their new figures:
    // making a card and its labels anew was most of what a refresh cost. A
    // card being edited goes, its editor with it, as does every card left over.
    QHash<QString, SkillCard*> kept;
    // Cards for which the function returns true survive the clearing and wait in kept. The hash
    // has one slot per name, so a second card of the same name is refused rather than overwriting
    // the first pointer, which would leak that card.
    clear_grid(grid_, [&kept](QWidget* widget) {
        auto* card = qobject_cast<SkillCard*>(widget);
        if (!card || card->is_editing() || kept.contains(card->skill_name_)) return false;
        kept.insert(card->skill_name_, card);
        return true;
    });
    auto metadata = page_.manager_->loaded_skill_metadata();
    skills::SkillValues values = page_.manager_->skill_values();
    auto filter = filter_text();
    auto sort = static_cast<skills::SkillSort>(sort_index());
    skills::SkillEntries shown = skills::filtered_skills(*metadata, values, sort, filter);
    // Headings are asked for only when sorting by category; under another order the categories can
    // alternate, and a heading would come back at each change.
    CardGridFiller filler(grid_, grid_columns(), sort == skills::SkillSort::category);
    for (const auto& entry : shown) {
        auto held = values.find(entry.name);
        double points = held == values.end() ? 0.0 : held->second;
        auto rank = page_.get_rank_and_progress(points);
        std::optional<QString> weight;
        // A weight is passed on only when a profession is chosen and the skill lists it. Otherwise
        // the optional stays empty.
        if (filter) {
            if (const auto* element = skills::find_weighted(entry.professions, *filter)) {
                weight = qs(element->weight_text());
            }
        }
        QString name = qs(entry.name);
        std::vector<skills::Badge> badges = skills::get_skill_badges(entry.name, *metadata);
        SkillCard* card = nullptr;
        // show_figures() takes no badges, so a kept card is used again only if its badges are
        // unchanged. If they differ, a new card is made and the old one stays in kept, to be
        // deleted below.
        if (auto found = kept.find(name); found != kept.end() && found.value()->badges_ == badges) {
            card = found.value();
            // Taken out of kept so that qDeleteAll() below spares the card now going back into the
            // grid.
            kept.erase(found);
            card->show_figures(points, qs(rank.rank), rank.progress, points == 0.0, weight);
        } else {
            card = new SkillCard(name, points, qs(rank.rank), rank.progress, badges, points == 0.0, weight);
            // Connected only for new cards. A reused card still has its connections, and
            // connecting it again would run each slot twice per signal.
            connect(card, &SkillCard::clicked, &page_, &SkillsPage::navigate_to_professions_for_skill);
            connect(card, &SkillCard::value_edited, &page_, &SkillsPage::on_skill_value_edited);
        }
        filler.add(entry.category, card);
    }
    // Left here are the cards of skills no longer shown and those replaced because their badges
    // changed.
    qDeleteAll(kept);
    if (shown.empty()) {
        grid_->addWidget(make_grid_notice(QStringLiteral("No skills to display. Login to sync your skills.")),
                         0, 0);
    }
}

void SkillsTab::populate_table() {
    // Filling cells would otherwise emit itemChanged for them and run on_item_changed() during the
    // build.
    QSignalBlocker blocker(table_);
    auto metadata = page_.manager_->loaded_skill_metadata();
    skills::SkillValues values = page_.manager_->skill_values();
    skills::SkillEntries shown = skills::filtered_skills(
        *metadata, values, static_cast<skills::SkillSort>(sort_index()), filter_text());
    // Going through zero rows deletes the old items, so no grey text or editable flag carries over
    // to another skill.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const auto& entry = shown[static_cast<std::size_t>(row)];
        auto held = values.find(entry.name);
        double points = held == values.end() ? 0.0 : held->second;
        QStringList badge_labels;
        for (const auto& badge : skills::get_skill_badges(entry.name, *metadata)) {
            badge_labels << qs(badge.label);
        }
        // A missing HP increase counts as 0 and leaves the cell empty. A whole number is written
        // without decimals, so 5.0 gives "5", while 2.5 goes through format_shortest().
        double hp = entry.hp_increase.value_or(0.0);
        // The order follows the table headers, and the loop below relies on there being six
        // entries.
        QTableWidgetItem* items[] = {
            plain_item(qs(entry.name)),
            plain_item(entry.category ? qs(*entry.category) : QString()),
            plain_item(qs(page_.get_rank_and_progress(points).rank)),
            plain_item(two_decimals(points)),
            plain_item(hp > 0 ? QString::fromStdString(std::trunc(hp) == hp ? format_fixed(hp, 0)
                                                                            : format_shortest(hp))
                              : QString()),
            plain_item(badge_labels.join(QLatin1Char(' '))),
        };
        items[kPointsColumn]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int column = 0; column < 6; ++column) {
            if (points == 0.0) items[column]->setForeground(QBrush(Qt::gray));
            table_->setItem(row, column, items[column]);
        }
    }
}

void SkillsTab::on_cell_double_clicked(int row, int column) {
    // The first click of the pair has already started the timer. Without this stop the page would
    // jump away while the cell is being edited.
    row_click_timer_.stop();
    if (column != kPointsColumn) return;
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) return;
    {
        // Changing flags emits itemChanged. Unblocked, on_item_changed() would see the editable
        // flag, take this for a finished edit and clear the flag before the editor opens.
        QSignalBlocker blocker(table_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    table_->editItem(item);
}

// The editable flag marks the one cell opened by on_cell_double_clicked(), so changes to other
// cells are ignored. Clearing it here ends the edit, and the next one needs a new double click.
void SkillsTab::on_item_changed(QTableWidgetItem* item) {
    if (!item || item->column() != kPointsColumn || !(item->flags() & Qt::ItemIsEditable)) return;
    QTableWidgetItem* name_item = table_->item(item->row(), 0);
    if (!name_item) return;
    QString name = name_item->text();
    double held = page_.manager_->get_skill_value(name.toStdString());
    double value = 0.0;
    bool number = skills::read_number_text(item->text().toStdString(), value);
    // setFlags() and setText() below would emit itemChanged again and re-enter this method.
    QSignalBlocker blocker(table_);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // A difference of up to 0.00001 is no edit: with 12.5 held, typing "12.50" only puts the held
    // text back, while "12.51" is passed on.
    if (number && std::fabs(value - held) > 0.00001) {
        // The text is set before the page is told, so the item is not touched again if the page
        // refills the table in response.
        item->setText(two_decimals(value));
        page_.on_skill_value_edited(name, value);
    } else {
        item->setText(two_decimals(held));  // no number: the held value again
    }
}

}  // namespace vardant::ui
