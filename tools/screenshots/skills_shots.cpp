/*
 * Takes the pictures of the skills page, its cards and its message boxes, each chosen by name.
 * Most rows bring the page to a known state through loaded_page, change what the shot is about,
 * and grab the whole window through page_image. The shots work on the window they are given and
 * can share its page, so rows that switch a view or set a filter undo it after the grab. A page
 * that is missing or does not load travels on as a null pointer and mostly ends as a null image.
 */
#include "tools/screenshots/skills_shots.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

#include "client/ocr/scan_records.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_data_manager.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/skills/professions_tab.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "client/ui/pages/skills/skill_card.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/pages/skills/skills_tab.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "tests/support/ui/event_waits.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

// Makes the page active first, then fetches it from the stack by the same index; null when the
// widget there is not a SkillsPage.
ui::SkillsPage* skills_page(ShotContext& context) {
    context.window.sidebar_->set_active(ui::PAGE_SKILLS);
    return dynamic_cast<ui::SkillsPage*>(context.window.pages_->widget(ui::PAGE_SKILLS));
}

// The page after its load, on `tab`, with no filter and grid views.
ui::SkillsPage* loaded_page(ShotContext& context, int tab) {
    ui::SkillsPage* page = skills_page(context);
    if (!page) return nullptr;
    // The counter stays above zero after the first load, so later shots on the same page pass at
    // once; only the first can wait up to 10 s.
    if (!test::run_events_until([&] { return page->loads_done_ > 0; }, 10000)) {
        return nullptr;
    }
    context.wait_until_quiet();
    // The empty values overwrite any filter an earlier shot left behind.
    page->set_sub_state(QVariantMap{{"tab", tab}, {"skill_filter", QVariant()}, {"prof_filter", QVariant()}});
    // The only means used here is a toggle, so the mode is checked first; toggling blindly would
    // turn a grid into a list.
    if (page->skills_view_mode_ != "grid") page->skills_tab_->toggle_view();
    if (page->prof_view_mode_ != "grid") page->professions_tab_->toggle_view();
    page->refresh_value_tabs();
    return page;
}

// Accepts a null page, so callers can pass loaded_page's result straight in. The wait comes again
// here because switching tab or filter may have started new requests.
QImage page_image(ShotContext& context, ui::SkillsPage* page) {
    if (!page) return QImage();
    context.wait_until_quiet();
    return context.window.grab().toImage();
}

// Searches all levels below the tab and returns the first card with exactly this name, or null.
ui::SkillCard* card_of(ui::SkillsPage* page, const QString& name) {
    for (auto* card : page->skills_tab_->findChildren<ui::SkillCard*>()) {
        if (card->skill_name_ == name) return card;
    }
    return nullptr;
}

// The page's card of Aim when the fixtures have it, else a card of its own.
QImage card_shot(ShotContext& context, bool editing) {
    ui::SkillsPage* page = loaded_page(context, ui::SKILLS_TAB_SKILLS);
    ui::SkillCard* card = page ? card_of(page, "Aim") : nullptr;
    // Declared outside the branch so that a card made there lives until after the grab; it stays
    // empty when the page's own card is used.
    std::unique_ptr<QWidget> holder;
    // Also taken when the page did not load, so this shot gives a picture even then.
    if (!card) {
        holder = std::make_unique<QWidget>();
        holder->setStyleSheet(ui::card_grid_style());
        auto* layout = new QVBoxLayout(holder.get());
        card = new ui::SkillCard(
            "Aim", 1234.9, "Skilled", 23.49,
            {skills::Badge{"hp", "high", "HP", 500}, skills::Badge{"defense", "medium", "Eva", 0.5}});
        // The layout makes holder the card's parent, so holder deletes it on return.
        layout->addWidget(card);
        holder->show();
    }
    // Before the wait, so that the editor is part of the layout that gets grabbed.
    if (editing) card->start_editing();
    // The card as laid out on screen, not as it stands before the grid's layout ran.
    context.wait_until_quiet();
    QImage image = card->grab().toImage();
    // After the grab, so the picture keeps the focused editor; the card may be the page's own,
    // which later shots use too.
    if (editing) card->editor_->clearFocus();
    return image;
}

QImage box_shot(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
    std::unique_ptr<QMessageBox> box(
        ui::make_message_box(icon, title, text, buttons, nullptr, default_button));
    // Shown without exec(), which would block until somebody answered the box.
    box->show();
    if (!test::run_events_until([&] { return box->isVisible(); }, 2000)) return QImage();
    QImage image = box->grab().toImage();
    box->hide();
    return image;
}

// The mismatch flag is taken as given, not worked out from threshold and points, so callers must
// keep the numbers in line with it.
ocr::SkillReading reading(const char* name, const char* rank, std::int64_t threshold, double points,
                          bool mismatch) {
    ocr::SkillReading r;
    r.skill_name = name;
    r.rank = rank;
    r.rank_threshold = threshold;
    r.current_points = points;
    r.is_mismatch = mismatch;
    return r;
}

}  // namespace

// Names are compared exactly, and an unknown one gives a null image, which the shot table counts
// as a failed shot. The lambdas capture nothing, so they convert to plain function pointers. In
// one window, the loading row must be taken before any row that calls loaded_page, since the page
// is loaded from then on.
QImage skills_shot(ShotContext& context, std::string_view name) {
    using Take = QImage (*)(ShotContext&);
    struct Row {
        std::string_view name;
        Take take;
    };
    static const Row rows[] = {
        // Before the load, which starts 200 ms after the page is made.
        {"loading", [](ShotContext& c) { return skills_page(c) ? c.window.grab().toImage() : QImage(); }},
        {"skills_grid", [](ShotContext& c) { return page_image(c, loaded_page(c, ui::SKILLS_TAB_SKILLS)); }},
        {"skills_grid_filtered",
         [](ShotContext& c) {
             ui::SkillsPage* page = loaded_page(c, ui::SKILLS_TAB_SKILLS);
             if (page) page->navigate_to_skills_for_profession("Evader");
             // Grabbed before the filter is cleared, or the picture would show the full grid.
             QImage image = page_image(c, page);
             if (page) page->skills_tab_->clear_filters();
             return image;
         }},
        {"skills_list",
         [](ShotContext& c) {
             ui::SkillsPage* page = loaded_page(c, ui::SKILLS_TAB_SKILLS);
             // loaded_page leaves the grid view, so one toggle gives the list and the second,
             // after the grab, restores the grid.
             if (page) page->skills_tab_->toggle_view();
             QImage image = page_image(c, page);
             if (page) page->skills_tab_->toggle_view();
             return image;
         }},
        {"skill_card", [](ShotContext& c) { return card_shot(c, false); }},
        {"skill_card_editing", [](ShotContext& c) { return card_shot(c, true); }},
        {"professions_grid",
         [](ShotContext& c) { return page_image(c, loaded_page(c, ui::SKILLS_TAB_PROFESSIONS)); }},
        {"professions_list",
         [](ShotContext& c) {
             ui::SkillsPage* page = loaded_page(c, ui::SKILLS_TAB_PROFESSIONS);
             // The same pair of toggles as for the skills list, on the professions tab's own view
             // mode.
             if (page) page->professions_tab_->toggle_view();
             QImage image = page_image(c, page);
             if (page) page->professions_tab_->toggle_view();
             return image;
         }},
        {"progression",
         [](ShotContext& c) { return page_image(c, loaded_page(c, ui::SKILLS_TAB_PROGRESSION)); }},
        {"analytics", [](ShotContext& c) { return page_image(c, loaded_page(c, ui::SKILLS_TAB_ANALYTICS)); }},
        {"optimizer", [](ShotContext& c) { return page_image(c, loaded_page(c, ui::SKILLS_TAB_OPTIMIZER)); }},
        {"scanning",
         [](ShotContext& c) {
             ui::SkillsPage* page = loaded_page(c, ui::SKILLS_TAB_SCANNING);
             if (!page) return QImage();
             ui::ScanningTab& tab = *page->scanning_tab_;
             // Readings are handed straight to the tab, with no scan behind them. Aim (1234.9
             // against 1000) and Dodge (55.25 against 40) lie above their rank's threshold;
             // Agility, with 30.5 against 120, lies below and carries the mismatch flag.
             tab.on_skill_scanned(reading("Aim", "Skilled", 1000, 1234.9, false));
             tab.on_skill_scanned(reading("Agility", "Green", 120, 30.5, true));
             tab.on_skill_scanned(reading("Dodge", "Inept", 40, 55.25, false));
             return page_image(c, page);
         }},
        {"import_question",
         [](ShotContext&) {
             // Fixed text: no file is read and nothing is imported, so the shot needs neither the
             // page nor the context.
             return box_shot(
                 QMessageBox::Question, "Import Skills",
                 "Import 5 skills from skills.csv?\n\nThis will overwrite current values for matching "
                 "skills.",
                 QMessageBox::Yes | QMessageBox::No);
         }},
        {"import_failed",
         [](ShotContext&) {
             return box_shot(QMessageBox::Critical, "Import Failed",
                             "Invalid file format:\nFile must have at least two columns (Skill, Value)",
                             QMessageBox::Ok);
         }},
        {"export_done",
         [](ShotContext&) {
             return box_shot(QMessageBox::Information, "Export Skills", "Exported 5 skills to skills.csv",
                             QMessageBox::Ok);
         }},
    };
    for (const auto& row : rows) {
        if (row.name == name) return row.take(context);
    }
    return QImage();
}

}  // namespace vardant::tools
