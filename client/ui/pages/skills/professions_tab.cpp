/*
 * Fills the shared card tab with professions, as cards or as table rows. Both views start from
 * shown_professions, which applies the sort order and the skill filter to the manager's loaded
 * data, so they list the same professions in the same order. A click on a card or a row hands the
 * profession's name to the page, which moves on to its skills.
 */
#include "client/ui/pages/skills/professions_tab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_listing.h"
#include "client/ui/pages/skills/profession_card.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// A free function because its result goes to the base constructor, before any part of this class
// exists.
CardListTabLayout professions_tab_layout() {
    CardListTabLayout shape;
    // The position in the box is later cast to ProfessionSort, so these entries must keep the
    // order of the enum's values.
    for (auto item : skills::PROFESSION_SORT_ITEMS)
        shape.sort_items.push_back(QString::fromUtf8(item.data(), item.size()));
    shape.filter_label = QStringLiteral("Skill:");
    shape.table_headers = {QStringLiteral("Name"), QStringLiteral("Category"), QStringLiteral("Level"),
                           QStringLiteral("Skill Count")};
    return shape;
}

}  // namespace

ProfessionsTab::ProfessionsTab(SkillsPage& page)
    : CardListTab(page, page.prof_view_mode_, page.prof_filter_skill_, professions_tab_layout()) {
    // The name is read from column 0 of the clicked row, whichever cell was hit; column 0
    // therefore has to hold the bare profession name.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (QTableWidgetItem* name = table_->item(row, 0))
            page_.navigate_to_skills_for_profession(name->text());
    });
}

namespace {

// Dereferences the loaded data without a check, so callers should come through refresh, which
// waits for the page's first load.
std::vector<skills::ShownProfession> shown_professions(SkillsPage& page, int sort_index,
                                                       const std::optional<std::string>& filter) {
    auto metadata = page.manager_->loaded_skill_metadata();
    auto professions = page.manager_->loaded_professions();
    return skills::filtered_professions(*professions, *metadata, page.manager_->skill_values(),
                                        static_cast<skills::ProfessionSort>(sort_index), filter);
}

}  // namespace

void ProfessionsTab::populate_grid() {
    // The old cards, or the notice standing in their place, must go before the cell at 0, 0 is
    // used again.
    clear_grid(grid_);
    auto shown = shown_professions(page_, sort_index(), filter_text());
    if (shown.empty()) {
        grid_->addWidget(make_grid_notice(QStringLiteral("No professions to display.")), 0, 0);
        return;
    }
    // Tells the filler whether the list is sorted by category; each card is handed over with its
    // category below.
    bool by_category = sort_index() == static_cast<int>(skills::ProfessionSort::category);
    CardGridFiller filler(grid_, grid_columns(), by_category);
    for (const auto& profession : shown) {
        const auto& entry = profession.entry;
        std::optional<QString> weight;
        // With a skill filter set, the card also shows how much that skill weighs in this
        // profession. Without one, or if the skill is not found among the entry's skills, weight
        // stays empty and the card has no "w:" label.
        if (auto filter = filter_text()) {
            if (const auto* element = skills::find_weighted(entry.skills, *filter)) {
                weight = qs(element->weight_text());
            }
        }
        auto* card =
            new ProfessionCard(qs(entry.name), profession.level, static_cast<int>(entry.skills.size()),
                               entry.category ? qs(*entry.category) : QString(), weight);
        // The card's signal goes straight to the page with the name it carries, so the tab keeps
        // no list of its cards.
        connect(card, &ProfessionCard::clicked, &page_, &SkillsPage::navigate_to_skills_for_profession);
        filler.add(entry.category, card);
    }
}

void ProfessionsTab::populate_table() {
    auto shown = shown_professions(page_, sort_index(), filter_text());
    // Going through zero rows deletes all old cells first, so nothing of the former list, such as
    // a selected row, carries over.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const auto& profession = shown[static_cast<std::size_t>(row)];
        // The column numbers here follow table_headers in professions_tab_layout; a change to one
        // needs the same change in the other.
        table_->setItem(row, 0, plain_item(qs(profession.entry.name)));
        table_->setItem(row, 1,
                        plain_item(profession.entry.category ? qs(*profession.entry.category) : QString()));
        table_->setItem(row, 2, plain_item(two_decimals(profession.level), true));
        table_->setItem(row, 3, plain_item(QString::number(profession.entry.skills.size()), true));
    }
}

}  // namespace vardant::ui
