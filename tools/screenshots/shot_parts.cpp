/*
 * Splits the shots into parts by fixture folder, runs each part as a child process and joins their
 * JSON records. run_parts() keeps a queue of waiting parts and a list of running ones: it fills
 * the free places, polls the children, and on each exit prints the output and takes the record
 * files, until both lists are empty. A failed part marks the whole run as failed but does not stop
 * the others.
 */
#include "tools/screenshots/shot_parts.h"

#include "client/core/json.h"
#include "tests/support/process_runner.h"
#include "tools/screenshots/page_walk.h"
#include "tools/screenshots/shot_table.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace vardant::tools {

namespace {

using namespace std::chrono_literals;

// A part runs its shots after one start of the window and its pages: parts
// much smaller than this spend most of their time starting.
constexpr size_t MIN_PART_SIZE = 6;

struct RunningPart {
    std::unique_ptr<test::ProcessRunner> runner;
    std::filesystem::path walk;
    std::filesystem::path clips;
};

// The JSON record a part wrote into `file`, which is removed; nothing when there is none.
std::optional<Json> take_record(const std::filesystem::path& file, const char* what) {
    // Stays empty when the file is missing, empty or not valid JSON: parsing is told not to throw
    // and gives a discarded value instead.
    std::optional<Json> record;
    {
        // The inner block closes the stream before the file is removed; Windows refuses to remove
        // a file that is still open this way.
        std::ifstream in(file);
        Json read = Json::parse(in, nullptr, false);
        if (read.is_discarded()) {
            std::cerr << "no " << what << " in " << file.string() << "\n";
        } else {
            record = std::move(read);
        }
    }
    std::filesystem::remove(file);
    return record;
}

}  // namespace

std::vector<std::vector<const Shot*>> shot_parts(const std::vector<const Shot*>& shots, int workers) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const Shot*>> groups;
    for (const Shot* shot : shots) {
        // The map sorts by folder name, so the order of first appearance is kept apart.
        if (!groups.count(shot->fixture)) order.push_back(shot->fixture);
        groups[shot->fixture].push_back(shot);
    }
    // About two parts per worker, so that a slow part does not leave the others idle at the end.
    const size_t wanted = static_cast<size_t>(std::max(1, workers)) * 2;
    // Rounded up: 130 shots on 4 workers want 8 parts, (130 + 7) / 8 = 17 shots each; 20 shots
    // would give 3, which is raised to 6.
    const size_t size = std::max(MIN_PART_SIZE, (shots.size() + wanted - 1) / wanted);
    std::vector<std::vector<const Shot*>> parts;
    for (const std::string& fixture : order) {
        const std::vector<const Shot*>& group = groups[fixture];
        const size_t count = (group.size() + size - 1) / size;
        for (size_t i = 0; i < count; ++i) {
            // Even parts: 13 shots in two parts of 7 and 6, not 12 and 1.
            const size_t begin = group.size() * i / count;
            // The end of one part is the begin of the next, so no shot is lost or doubled: 13 in
            // two gives 0 to 6 and 6 to 13.
            const size_t end = group.size() * (i + 1) / count;
            parts.emplace_back(group.begin() + static_cast<std::ptrdiff_t>(begin),
                               group.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return parts;
}

bool run_parts(const std::vector<const Shot*>& shots, const PartsOptions& options) {
    std::deque<std::vector<const Shot*>> waiting;
    for (auto& part : shot_parts(shots, options.workers)) waiting.push_back(std::move(part));
    std::vector<RunningPart> running;
    std::vector<Json> walks;
    // Shot name: its clipped texts; the parts take different shots.
    Json clips = Json::object();
    bool ok = true;
    int number = 0;
    while (!waiting.empty() || !running.empty()) {
        while (!waiting.empty() && static_cast<int>(running.size()) < std::max(1, options.workers)) {
            const std::vector<const Shot*> part = std::move(waiting.front());
            waiting.pop_front();
            std::string only;
            // The names travel as one comma-separated argument, so a shot name must not hold a
            // comma.
            for (const Shot* shot : part) only += (only.empty() ? "" : ",") + shot->name;
            std::vector<std::string> args{options.out.string(),
                                          "--part",
                                          "--fixtures",
                                          (options.fixtures_root / part.front()->fixture).string(),
                                          "--only",
                                          only};
            args.insert(args.end(), options.shared_args.begin(), options.shared_args.end());
            RunningPart started;
            ++number;
            if (!options.walk.empty()) {
                // Numbered per part, as parts running side by side must not write the same file.
                started.walk = options.walk.string() + ".part" + std::to_string(number);
                args.insert(args.end(), {"--walk", started.walk.string()});
            }
            if (!options.clips.empty()) {
                started.clips = options.clips.string() + ".part" + std::to_string(number);
                args.insert(args.end(), {"--clips", started.clips.string()});
            }
            started.runner = std::make_unique<test::ProcessRunner>(
                test::ProcessOptions{options.program, std::move(args), {}, {}});
            running.push_back(std::move(started));
        }
        for (auto it = running.begin(); it != running.end();) {
            // This wait of up to 20 ms per child is also the loop's only pause.
            const std::optional<int> status = it->runner->wait_for_exit(20ms);
            if (!status) {
                ++it;
                continue;
            }
            std::cout << it->runner->stdout_text() << std::flush;
            std::cerr << it->runner->stderr_text() << std::flush;
            if (*status != 0) ok = false;
            if (!it->walk.empty()) {
                auto record = take_record(it->walk, "walk record");
                if (record) walks.push_back(std::move(*record));
                // A part that exits with 0 but leaves no readable record still fails the run.
                ok = ok && record.has_value();
            }
            if (!it->clips.empty()) {
                auto record = take_record(it->clips, "clip report");
                if (record && record->is_object()) clips.update(*record);
                ok = ok && record && record->is_object();
            }
            it = running.erase(it);
        }
    }
    // Written even when a part failed, from the records that did arrive.
    if (!options.walk.empty()) std::ofstream(options.walk) << merge_walk_records(walks).dump(1);
    if (!options.clips.empty()) std::ofstream(options.clips) << clips.dump(1);
    return ok;
}

}  // namespace vardant::tools
