/*
 * Takes an accepted skill scan to the skill manager and, if the user agrees, into the stored
 * values. If a signed-in account's values are not loaded yet, a worker loads them first and
 * returns to the GUI thread. There the scan is compared with the held values: no change ends the
 * matter, gains are stored at once, and drops open a question. Storing runs on another worker, so
 * widgets are touched on the GUI thread alone.
 */
#include "client/app/scan_completion.h"
#include "client/app/app_log.h"

#include "client/api/vardant_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/skills/skill_data_manager.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/ui_wiring.h"

namespace vardant::app {

// Null if there is no navigation, if the page is of another type or if it has no manager yet; the
// caller then drops the scan.
std::shared_ptr<skills::SkillDataManager> skills_manager_of(ui::Navigation* navigation) {
    if (!navigation) return nullptr;
    // An accepted scan is not dropped because the page was never visited.
    auto* page = qobject_cast<ui::SkillsPage*>(navigation->ensure_page(ui::PAGE_SKILLS));
    return page ? page->manager_ : nullptr;
}

// Uses built_page, not ensure_page, so merely showing a summary does not create the skills page.
// An empty map means that no values are at hand.
std::map<std::string, double, std::less<>> held_skill_values_of(ui::Navigation* navigation) {
    auto* page =
        navigation ? qobject_cast<ui::SkillsPage*>(navigation->built_page(ui::PAGE_SKILLS)) : nullptr;
    if (!page || !page->manager_) return {};
    return page->manager_->get_all_values();
}

ScanCompletion::ScanCompletion(ScanCompletionArgs args, QObject* parent)
    : QObject(parent), args_(std::move(args)) {}

void ScanCompletion::on_scan_marked_complete(const std::vector<ocr::SkillReading>& skills) {
    std::shared_ptr<skills::SkillDataManager> manager =
        args_.skills_manager ? args_.skills_manager() : nullptr;
    if (!manager) return;
    // A null client counts as signed out. There are then no account values to wait for, and the
    // scan is compared with the local ones at once.
    const bool signed_in = args_.vardant_client && args_.vardant_client->is_authenticated();
    if (!signed_in || manager->is_synced()) {
        compare_and_sync(manager, skills);
        return;
    }
    // Compared with values never loaded, a misread lower value would pass
    // without the question: load (keeping values set here) first.
    QPointer<ScanCompletion> self(this);
    // The worker holds the manager and a copy of the readings, since the caller's reference may be
    // gone by then. self is looked at only back on the GUI thread, where this object may have been
    // deleted meanwhile.
    start_thread(
        "scan-complete-load",
        [self, manager, skills] {
            const bool loaded = manager->load_account_merged();
            vardant::post_to_gui([self, manager, skills, loaded] {
                if (!self) return;
                if (!loaded) {
                    app_log().warning(
                        "Scan results not synced: skill values could not be loaded from the account");
                    return;
                }
                self->compare_and_sync(manager, skills);
            });
        },
        true);
}

void ScanCompletion::compare_and_sync(const std::shared_ptr<skills::SkillDataManager>& manager,
                                      const std::vector<ocr::SkillReading>& skills) {
    // A newer scan replaces the question still open about an older one.
    if (confirmation_) {
        confirmation_->set_wants_visible(false);
        confirmation_->close();
        confirmation_.clear();
    }
    const skills::ScanDelta delta = manager->sync_scan_results(skills);
    // Nothing differs, so neither a question nor a worker is needed.
    if (delta.changes.empty()) {
        app_log().info("Scan complete \u2014 no changes to sync");
        return;
    }
    const std::size_t changes = delta.changes.size();
    // A skill going from 120 to 130 is a change but no drop, so it is stored without asking; 120
    // to 95 leads to the question below.
    if (delta.shrunk.empty()) {
        start_sync(manager, skills, changes);
        return;
    }
    auto* confirm = new overlay::ConfirmOverlay(overlay::ConfirmOverlayArgs{
        .config = args_.config,
        .config_path = args_.config_path,
        .manager = args_.manager,
        .title = "Skill Points Decreased",
        .message = "",
        .confirm_text = "Sync Anyway",
    });
    overlay::ShrunkSkills shrunk;
    for (const skills::ShrunkSkill& skill : delta.shrunk)
        shrunk.push_back(overlay::ShrunkSkill{skill.name, skill.old_points, skill.new_points});
    confirm->set_shrinkage_warning(shrunk);
    // The question stays open while the held values go on changing (a
    // correction, an import, the account's values arriving): the user agreed
    // to these drops, so other drops are asked again instead of synced.
    connect(confirm, &overlay::ConfirmOverlay::confirmed, this,
            [this, manager, skills, asked = delta.shrunk] {
                // Forgotten first, so that compare_and_sync below does not close the overlay whose
                // signal is still being handled.
                confirmation_.clear();
                const skills::ScanDelta now = manager->sync_scan_results(skills);
                // Say the user agreed to 120 to 95. If the held value is now 130, the drop differs
                // and is asked again; if it is now 90, nothing shrinks and the new comparison
                // stores the scan without a question.
                if (now.shrunk != asked) {
                    compare_and_sync(manager, skills);
                    return;
                }
                start_sync(manager, skills, now.changes.size());
            });
    // Remembered so that the next scan can find this question and replace it.
    confirmation_ = confirm;
    confirm->set_wants_visible(true);
}

// Parameters are taken by value and moved into the worker, which may outlive this object. The
// count serves the log message alone; what is stored is decided by apply_scan_results.
void ScanCompletion::start_sync(std::shared_ptr<skills::SkillDataManager> manager,
                                std::vector<ocr::SkillReading> skills, std::size_t changes) {
    start_thread(
        "scan-sync",
        [manager = std::move(manager), skills = std::move(skills), changes] {
            if (manager->apply_scan_results(skills))
                app_log().info("Scan results synced: {} changes", changes);
            else
                app_log().error("Scan results sync failed");
        },
        true);
}

}  // namespace vardant::app
