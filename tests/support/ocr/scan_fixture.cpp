/*
 * Sets up temporary folders, templates, packs, reference data, settings and a database for a scan,
 * and records the events published on the bus. The fixture's constructor writes the files first
 * and opens the database last; `environment` then gathers frames, timings and folders for the
 * orchestrator. Events pass from the bus callbacks through `add` into one list guarded by a mutex,
 * which the query methods read and `wait_for` sleeps on.
 */
#include "tests/support/ocr/scan_fixture.h"

#include "tests/support/fixture_paths.h"
#include "tests/support/ocr/scene_file.h"

#include <stdexcept>

namespace vardant::test {

namespace fs = std::filesystem;

EventRecorder::EventRecorder(EventBus& bus) {
    using namespace ocr;
    // The handlers keep the event's name and not the event, because this list is gone after the
    // loop. They hold `this`, so the recorder must stay at its address.
    for (const Event<void>& event : {ocr_page_changed_event, ocr_overlays_hide_event}) {
        subscriptions_.emplace_back(bus, event, [this, name = event.name] { add(name, std::monostate()); });
    }
    // One generic handler for the events with a payload; the payload type must be an alternative
    // of `ScanPayload`.
    const auto record = [this, &bus]<class Payload>(const Event<Payload>& event) {
        subscriptions_.emplace_back(
            bus, event, [this, name = event.name](const Payload& payload) { add(name, payload); });
    };
    record(skill_scanned_event);
    record(debug_row_event);
    record(ocr_progress_event);
    record(debug_regions_event);
    record(ocr_complete_event);
}

void EventRecorder::add(std::string_view event, ScanPayload payload) {
    {
        std::lock_guard lock(mutex_);
        records_.push_back({std::string(event), std::move(payload)});
    }
    // Notifies after the lock is released, so that a woken waiter can take it at once. Waiters may
    // look for different events, so all are woken.
    cv_.notify_all();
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
    // The check runs before the first sleep, so an event that has already arrived is found without
    // waiting. It counts from the start of the list on each wake, and thus from the last
    // `clear()`. With n = 2 the first match is passed over; an n below 1 matches nothing and waits
    // out the deadline.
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
    // In-process tests keep the default limit here.
    if (x_server) timings.detect_timeout = S(30.0);
    timings.monitor_interval = S(x_server ? 0.05 : 0.005);
    timings.stability_poll_interval = S(x_server ? 0.05 : 0.005);
    timings.redetect_poll_interval = S(x_server ? 0.1 : 0.005);
    timings.redetect_timeout = S(x_server ? 3.0 : 1.0);
    return timings;
}

Json fixture_skill_reference() { return read_json_file(fixture_path("ocr/refdata/skill_reference.json")); }

Json fixture_skill_ranks() { return read_json_file(fixture_path("ocr/refdata/skill_ranks.json")); }

ScanFixture::ScanFixture(ScanFixtureOptions fixture_options) : options(std::move(fixture_options)) {
    // The database file lies in this folder, so it must exist before the database is opened below.
    fs::create_directories(working_dir() / "data");
    const fs::path assets = package_dir() / "assets";
    write_scene_templates(options.template_scene, assets);
    if (options.packs) {
        fs::create_directories(assets / "stpk");
        const fs::path packs = env_path("VARDANT_OCR_PACKS");
        for (const char* pack : {"digits.stpk", "skill_names.stpk", "skill_ranks.stpk"}) {
            // Throws when a pack is missing at the source, so a wrong pack folder shows up here
            // and not later in a scan.
            fs::copy_file(packs / pack, assets / "stpk" / pack);
        }
    }
    // Written now, so the caches are fresh and no request is made.
    if (options.write_skill_reference) {
        // `value_or` evaluates its argument even when a list was given, so the fixture's file is
        // read in both cases.
        write_file(package_dir() / "data" / "skill_reference.json",
                   options.skill_reference.value_or(fixture_skill_reference()).dump(2));
    }
    if (options.write_skill_ranks) {
        write_file(package_dir() / "data" / "skill_ranks.json",
                   options.skill_ranks.value_or(fixture_skill_ranks()).dump(2));
    }
    paths_.emplace(AppPaths{package_dir(), std::nullopt});
    config.set_scan_roi_overrides(options.scan_roi_overrides);
    config.set_database_path(database_path().string());
    db = std::make_unique<Database>(database_path());
}

ScanFixture::~ScanFixture() {
    // `root_` is declared after `db` and so is destroyed before it; closing here ends the
    // database's work while the folder object still exists. A test may have reset `db`, hence the
    // check.
    if (db) db->close();
    paths_.reset();
}

ocr::ScanEnvironment ScanFixture::environment() const {
    ocr::ScanEnvironment env;
    env.frames = frames;
    env.timings = options.timings;
    env.package_dir = package_dir();
    env.working_dir = working_dir();
    env.clock = options.clock;
    // The lambda shares ownership of the counter instead of holding the fixture, so counting works
    // even in a copy that outlives it. It counts before it throws, which lets a test assert that
    // no request was tried.
    env.fetcher = [requests = requests_](const ocr::ReferenceRequest& request) -> std::string {
        ++*requests;
        throw std::runtime_error("offline test: no request to " + request.url);
    };
    env.reference_base = "http://127.0.0.1:9";
    return env;
}

// Builds a new orchestrator per call, on the same bus, database and frame source. `db` must not be
// null.
std::shared_ptr<ocr::ScanOrchestrator> ScanFixture::make_orchestrator() {
    return std::make_shared<ocr::ScanOrchestrator>(config, bus, *db, environment());
}

std::vector<std::string> ScanFixture::skill_names() const {
    std::vector<std::string> names;
    // Reads the options and not the written cache, so the names are available even when no cache
    // file was written.
    for (const auto& skill : options.skill_reference.value_or(fixture_skill_reference())) {
        names.push_back(skill.at("name").get<std::string>());
    }
    return names;
}

}  // namespace vardant::test
