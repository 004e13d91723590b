#include "tests/support/ocr/scan_fixture.h"

#include "client/core/constants.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

fs::path env_folder(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set; run the test through CTest");
    return value;
}

Json read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

// Written now, so the cache is fresh and no request is made.
void write_json_file(const fs::path& path, const Json& value) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out << value.dump(2);
}

fs::path make_temporary_root() {
    std::string pattern = (fs::temp_directory_path() / "vardant-scan-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

const std::vector<std::string>& scan_events() {
    static const std::vector<std::string> events = {
        std::string(EVENT_OCR_PAGE_CHANGED), std::string(EVENT_SKILL_SCANNED),
        std::string(EVENT_DEBUG_ROW),        std::string(EVENT_OCR_PROGRESS),
        std::string(EVENT_DEBUG_REGIONS),    std::string(EVENT_OCR_OVERLAYS_HIDE),
        std::string(EVENT_OCR_COMPLETE)};
    return events;
}

EventRecorder::EventRecorder(EventBus& bus, std::vector<std::string> events) {
    for (auto& event : events) {
        subscriptions_.emplace_back(bus, event, [this, event](const std::any& payload) {
            {
                std::lock_guard lock(mutex_);
                records_.push_back({event, payload});
            }
            cv_.notify_all();
        });
    }
}

std::vector<EventRecorder::Record> EventRecorder::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> EventRecorder::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& record : records_) names.push_back(record.event);
    return names;
}

int EventRecorder::count(std::string_view event) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& record : records_) n += record.event == event ? 1 : 0;
    return n;
}

std::optional<EventRecorder::Record> EventRecorder::wait_for(std::string_view event, int n,
                                                             std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    std::optional<Record> found;
    cv_.wait_for(lock, deadline, [&] {
        int seen = 0;
        for (const auto& record : records_) {
            if (record.event == event && ++seen == n) {
                found = record;
                return true;
            }
        }
        return false;
    });
    return found;
}

void EventRecorder::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

ocr::ScanTimings fast_scan_timings(ScanPace pace) {
    using S = ocr::ScanTimings::Seconds;
    const bool x_server = pace == ScanPace::x_server;
    ocr::ScanTimings timings;
    timings.detect_poll_interval = S(x_server ? 0.2 : 0.005);
    if (x_server) timings.detect_timeout = S(30.0);
    timings.monitor_interval = S(x_server ? 0.05 : 0.005);
    timings.stability_poll_interval = S(x_server ? 0.05 : 0.005);
    timings.redetect_poll_interval = S(x_server ? 0.1 : 0.005);
    timings.redetect_timeout = S(x_server ? 3.0 : 1.0);
    return timings;
}

Json fixture_skill_reference() {
    return read_json(env_folder("VARDANT_FIXTURES") / "ocr" / "refdata" / "skill_reference.json");
}

Json fixture_skill_ranks() {
    return read_json(env_folder("VARDANT_FIXTURES") / "ocr" / "refdata" / "skill_ranks.json");
}

ScanFixture::ScanFixture(ScanFixtureOptions fixture_options) : options(std::move(fixture_options)) {
    root_ = make_temporary_root();
    try {
        fs::create_directories(working_dir() / "data");
        const fs::path assets = package_dir() / "assets";
        write_scene_templates(options.template_scene, assets);
        if (options.packs) {
            fs::create_directories(assets / "stpk");
            const fs::path packs = env_folder("VARDANT_OCR_PACKS");
            for (const char* pack : {"digits.stpk", "skill_names.stpk", "skill_ranks.stpk"}) {
                fs::copy_file(packs / pack, assets / "stpk" / pack);
            }
        }
        if (options.write_skill_reference) {
            write_json_file(package_dir() / "data" / "skill_reference.json",
                            options.skill_reference.value_or(fixture_skill_reference()));
        }
        if (options.write_skill_ranks) {
            write_json_file(package_dir() / "data" / "skill_ranks.json",
                            options.skill_ranks.value_or(fixture_skill_ranks()));
        }
        paths_.emplace(AppPaths{package_dir(), std::nullopt});
        config.set_scan_roi_overrides(options.scan_roi_overrides);
        config.set_database_path(database_path().string());
        db = std::make_unique<Database>(database_path());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        throw;
    }
}

ScanFixture::~ScanFixture() {
    if (db) db->close();
    paths_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

ocr::ScanEnvironment ScanFixture::environment() const {
    ocr::ScanEnvironment env;
    env.frames = frames;
    env.timings = options.timings;
    env.package_dir = package_dir();
    env.working_dir = working_dir();
    env.clock = options.clock;
    env.fetcher = [requests = requests_](const ocr::ReferenceRequest& request) -> std::string {
        ++*requests;
        throw std::runtime_error("offline test: no request to " + request.url);
    };
    env.reference_base = "http://127.0.0.1:9";
    return env;
}

std::shared_ptr<ocr::ScanOrchestrator> ScanFixture::make_orchestrator() {
    return std::make_shared<ocr::ScanOrchestrator>(config, bus, *db, environment());
}

std::vector<std::string> ScanFixture::skill_names() const {
    std::vector<std::string> names;
    for (const auto& skill : options.skill_reference.value_or(fixture_skill_reference())) {
        names.push_back(skill.at("name").get<std::string>());
    }
    return names;
}

}  // namespace vardant::test
