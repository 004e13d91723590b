#pragma once
// Everything a scan orchestrator needs, in temporary folders: a package folder
// (scene templates and our packs under "assets", fresh reference caches under
// "data", so no request is made), a working folder, scripted frames, a real
// bus with a recorder, settings, a temporary database and fast timings.
// No GoogleTest here: test programs other than gtest ones use it too.
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/ocr/orchestrator.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vardant::test {

// The payload of a scanner event; nothing for an event without payload.
using ScanPayload =
    std::variant<std::monostate, ocr::SkillReading, ocr::ScanProgress, ocr::SkillScanResult, Json>;

// Records the events the scanner publishes as they arrive, from any thread.
class EventRecorder {
public:
    struct Record {
        std::string event;
        ScanPayload payload;
    };

    explicit EventRecorder(EventBus& bus);
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::vector<Record> records() const;
    // Event names in arrival order.
    std::vector<std::string> names() const;
    int count(std::string_view event) const;
    // The n-th (from 1) record of `event` once it arrived; nothing when the deadline passed first.
    std::optional<Record> wait_for(std::string_view event, int n = 1,
                                   std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
    void clear();

private:
    void add(std::string_view event, ScanPayload payload);

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::vector<Record> records_;
    // Last: unsubscribed before what the callbacks use goes.
    std::vector<Subscription> subscriptions_;
};

// The payload of a record, of the given type; throws std::bad_variant_access otherwise.
template <class T>
const T& payload_as(const EventRecorder::Record& record) {
    return std::get<T>(record.payload);
}

enum class ScanPace {
    // Scripted frames in the test's own process: polls and pauses a few
    // milliseconds long; the time limits stay as shipped, except the
    // re-detection search (1 s), so tests cross limits with a clock.
    in_process,
    // A scanner program on a real X server, driven from outside: each look at
    // the screen costs a window lookup and a grab, so the pauses are longer,
    // still short enough that a test sees each step within a fraction of a
    // second; the wait for the panel stays long, so that a command arrives
    // before it ends.
    x_server,
};
ocr::ScanTimings fast_scan_timings(ScanPace pace = ScanPace::in_process);

struct ScanFixtureOptions {
    // The templates are cut from a render of this scene.
    PanelScene template_scene = [] {
        PanelScene scene;
        scene.rows = sample_rows();
        return scene;
    }();
    // Our packs copied from VARDANT_OCR_PACKS into assets/stpk.
    bool packs = true;
    // The reference caches; nothing: the fixture's (40 skills, 10 ranks).
    std::optional<Json> skill_reference;
    std::optional<Json> skill_ranks;
    // False: no cache file at all.
    bool write_skill_reference = true;
    bool write_skill_ranks = true;
    // The setting scan_roi_overrides.
    Json scan_roi_overrides = Json::object();
    ocr::ScanTimings timings = fast_scan_timings();
    // Null: the machine's clocks.
    const Clock* clock = nullptr;
};

class ScanFixture {
public:
    explicit ScanFixture(ScanFixtureOptions options = {});
    ~ScanFixture();
    ScanFixture(const ScanFixture&) = delete;
    ScanFixture& operator=(const ScanFixture&) = delete;

    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path package_dir() const { return root_ / "package"; }
    std::filesystem::path working_dir() const { return root_ / "work"; }
    std::filesystem::path database_path() const { return working_dir() / "data" / "vardant_client.db"; }
    std::filesystem::path debug_dir() const { return package_dir() / "debug_output"; }
    std::filesystem::path captured_dir() const { return working_dir() / "data" / "captured_templates"; }

    // The environment the factory passes; its fetcher fails and counts requests.
    ocr::ScanEnvironment environment() const;
    std::shared_ptr<ocr::ScanOrchestrator> make_orchestrator();
    int reference_requests() const { return requests_->load(); }

    // The fixture's reference skill names (or the given list's), in order.
    std::vector<std::string> skill_names() const;

    ScanFixtureOptions options;
    std::shared_ptr<FrameSource> frames = std::make_shared<FrameSource>();
    EventBus bus;
    AppConfig config;
    std::unique_ptr<Database> db;
    EventRecorder recorder{bus};

private:
    TempDir root_{"vardant-scan"};
    std::optional<ScopedAppPaths> paths_;
    std::shared_ptr<std::atomic<int>> requests_ = std::make_shared<std::atomic<int>>(0);
};

// The fixture's reference data (tests/fixtures/ocr/refdata).
Json fixture_skill_reference();
Json fixture_skill_ranks();

}  // namespace vardant::test
