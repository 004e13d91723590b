#pragma once
// What Mark Complete on the scan summary does with the accepted readings:
// compare them with the user's held skill values, ask first when any value
// would drop, then upload them to the account as a tracked version on a
// worker. Lives for the run; GUI thread only (the workers report back to it).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "client/ocr/scan_records.h"
#include "client/overlay/confirm_overlay.h"

namespace vardant::api {
class VardantClient;
}
namespace vardant::skills {
class SkillDataManager;
}
namespace vardant::ui {
class Navigation;
}

namespace vardant::app {

struct ScanCompletionArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    overlay::OverlayManager* manager = nullptr;
    // Null: signed out.
    std::shared_ptr<api::VardantClient> vardant_client;
    // The Skills page's manager, the page built first when it was never
    // opened; null when there is none (the window gone).
    std::function<std::shared_ptr<skills::SkillDataManager>()> skills_manager;
};

// The manager of the window's Skills page, building the page (without
// switching to it) when it was never opened; null without a window or page.
std::shared_ptr<skills::SkillDataManager> skills_manager_of(ui::Navigation* navigation);
// A copy of the held values when the Skills page exists, else empty.
std::map<std::string, double, std::less<>> held_skill_values_of(ui::Navigation* navigation);

class ScanCompletion : public QObject {
    Q_OBJECT
public:
    explicit ScanCompletion(ScanCompletionArgs args, QObject* parent = nullptr);

    void on_scan_marked_complete(const std::vector<vardant::ocr::SkillReading>& skills);

    // The open "Skill Points Decreased" question; null once answered.
    overlay::ConfirmOverlay* confirmation() const { return confirmation_; }

private:
    void compare_and_sync(const std::shared_ptr<skills::SkillDataManager>& manager,
                          const std::vector<ocr::SkillReading>& skills);
    void start_sync(std::shared_ptr<skills::SkillDataManager> manager, std::vector<ocr::SkillReading> skills,
                    std::size_t changes);

    ScanCompletionArgs args_;
    QPointer<overlay::ConfirmOverlay> confirmation_;
};

}  // namespace vardant::app
