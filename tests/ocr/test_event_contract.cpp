// The scanner's events on a real X server: the harness program scans the fake
// game window while the test turns pages, drags and closes the panel, moves
// the game window and cancels, and every step's events are checked against
// the rendered scenes' truth. The window sits at (120, 90) and the scenes put
// the panel at capture (200, 100), so the panel lies at screen (320, 190).
#include "tests/ocr/x11_test_window.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include "client/core/json.h"
#include "client/ocr/scan_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Limit for a single wait, not for the whole test; a wait returns as soon as its line appears.
constexpr auto kStepDeadline = std::chrono::seconds(30);
constexpr int kWindowX = 120;
constexpr int kWindowY = 90;

Json read_json(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// A child that reads commands on stdin: its stdin is a FIFO that this side
// holds open, so the child sees the end of input only when this side goes.
class CommandedProcess {
public:
    // The order matters: the FIFO must exist and be held open here before the child starts.
    // Close-on-exec keeps this descriptor out of the child, which would otherwise hold a writer to
    // its own input and not see it end.
    CommandedProcess(const fs::path& fifo, ProcessOptions options) {
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + fifo.string());
        // Read-write: the open never blocks, and the child's open finds a writer.
        fd_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("open " + fifo.string());
        // The shell opens the FIFO as stdin and exec turns it into the program, so no shell stays
        // in between. After the script, the first argument becomes $0 and the rest $@: program,
        // "--pos", "120,90" runs the program with two arguments. Passing the FIFO path in the
        // environment avoids quoting it.
        std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" < \"$VARDANT_COMMAND_FIFO\"",
                                      options.program.string()};
        args.insert(args.end(), options.args.begin(), options.args.end());
        options.env.emplace_back("VARDANT_COMMAND_FIFO", fifo.string());
        process_ = std::make_unique<ProcessRunner>(
            ProcessOptions{"/bin/sh", std::move(args), std::move(options.env), options.working_dir});
    }
    // The body runs before process_ is destroyed, so the child gets its end of input before the
    // runner is torn down.
    ~CommandedProcess() { close_input(); }
    CommandedProcess(const CommandedProcess&) = delete;
    CommandedProcess& operator=(const CommandedProcess&) = delete;

    // The newline ends the command. A failed or short write records a test failure and returns
    // from here, but the caller goes on, so the lack of an answer shows up in its next wait.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close_input() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    ProcessRunner& process() { return *process_; }
    const ProcessRunner& process() const { return *process_; }

private:
    int fd_ = -1;
    std::unique_ptr<ProcessRunner> process_;
};

// One line of the harness's stdout: an event or a log line.
struct OutputLine {
    std::string text;
    std::string event;  // empty for a log line
    Json payload;
};

// Parses the whole output afresh. The output grows at its end and a half-written last line is left
// out, so an index taken from one call still names the same line in a later one.
std::vector<OutputLine> parse_output(const std::string& out) {
    std::vector<OutputLine> lines;
    // Only whole lines: the program may be in the middle of writing the last one.
    const auto end = out.rfind('\n');
    std::istringstream in(end == std::string::npos ? std::string() : out.substr(0, end + 1));
    for (std::string text; std::getline(in, text);) {
        OutputLine line{text, {}, nullptr};
        // Matches at the very start of the line; the harness therefore has to write "event" as the
        // first key, without spaces. A line that differs counts as a log line.
        if (text.rfind("{\"event\"", 0) == 0) {
            const Json json = Json::parse(text);
            line.event = json.at("event").get<std::string>();
            line.payload = json.at("payload");
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

using LinePredicate = std::function<bool(const OutputLine&)>;

LinePredicate event_is(const std::string& name) {
    return [name](const OutputLine& line) { return line.event == name; };
}
LinePredicate log_contains(const std::string& fragment) {
    return [fragment](const OutputLine& line) {
        // The empty event name keeps a fragment from matching inside an event's JSON text.
        return line.event.empty() && line.text.find(fragment) != std::string::npos;
    };
}
LinePredicate regions_at(const Json& window) {
    return [window](const OutputLine& line) {
        // The name is tested first because a log line's payload is null and at() would throw on
        // it.
        return line.event == "debug_regions" && line.payload.at("window") == window;
    };
}

// Runs the scanner program and turns its output into indexed lines. The test passes an index from
// one wait to the next, so that an older event of the same name is not taken for a new one.
class Harness {
public:
    Harness(const TempDir& dir, const std::string& display, const fs::path& package)
        : process_(dir / "harness.fifo", {env_path("VARDANT_OCR_HARNESS"),
                                          {"--package", package.string(), "--work", (dir / "work").string()},
                                          {{"DISPLAY", display}, {"HOME", (dir / "home").string()}},
                                          dir.path()}) {}

    void send(const std::string& line) { process_.send(line); }

    std::vector<OutputLine> lines() const { return parse_output(process_.process().stdout_text()); }

    // Index of the first line at or after `from` that satisfies `predicate`.
    std::size_t wait_for(const LinePredicate& predicate, std::size_t from, const std::string& what) {
        std::optional<std::size_t> found;
        const bool ok = wait_until(
            [&] {
                const auto all = lines();
                for (std::size_t i = from; i < all.size(); ++i) {
                    if (predicate(all[i])) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            kStepDeadline);
        if (!ok) {
            // The failure is recorded before the throw, since the test's catch block adds nothing.
            // The exception is what ends the remaining steps, which would otherwise search from an
            // index that does not exist.
            ADD_FAILURE() << "no " << what << " after line " << from << "; harness output:\n"
                          << process_.process().stdout_text() << process_.process().stderr_text();
            throw std::runtime_error("step failed");
        }
        return *found;
    }

    // Indices of the events from `from` on.
    std::vector<std::size_t> events_from(std::size_t from) const {
        const auto all = lines();
        std::vector<std::size_t> indices;
        for (std::size_t i = from; i < all.size(); ++i) {
            // The result indexes all lines, log lines included, so it can be used directly on
            // lines().
            if (!all[i].event.empty()) indices.push_back(i);
        }
        return indices;
    }

private:
    CommandedProcess process_;
};

class FakeWindow {
public:
    FakeWindow(const TempDir& dir, const std::string& display, const fs::path& png)
        : process_(dir / "window.fifo", {env_path("VARDANT_FAKE_WINDOW"),
                                         {"--pos", std::to_string(kWindowX) + "," + std::to_string(kWindowY),
                                          "--show", png.string()},
                                         {{"DISPLAY", display}},
                                         {}}) {
        // Blocks until the window reports ready, so the harness, which the test builds next,
        // starts with a window on the display.
        if (!process_.process().wait_for_stdout("ready ", 20s)) {
            throw std::runtime_error("the fake game window did not start: " +
                                     process_.process().stderr_text());
        }
    }

    // Sends a command and waits until the window has carried it out.
    void command(const std::string& line) {
        // Without a space find() gives npos and substr() returns the whole line: "unmap" stays
        // "unmap", while "move 200 60" gives "move".
        const std::string word = line.substr(0, line.find(' '));
        // The text starts with "done " and ends in a newline, so an answer to "unmap" is not
        // counted as one to "map".
        const auto done = [&] { return count("done " + word + "\n"); };
        // Counted before sending. "show" is used several times, so old answers are in the output
        // already; a count taken after sending could include the new answer, and the wait would
        // run out.
        const int before = done();
        process_.send(line);
        ASSERT_TRUE(wait_until([&] { return done() > before; }, 20s)) << "window command " << line;
    }

private:
    int count(const std::string& text) {
        const std::string out = process_.process().stdout_text();
        int n = 0;
        for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    }

    CommandedProcess process_;
};

struct Scene {
    fs::path dir;
    Json truth;
    fs::path game() const { return dir / "game.png"; }
};

Scene render_scene_file(const TempDir& dir, const std::string& name) {
    const fs::path out = dir / ("scene_" + name);
    const auto result = run_process(
        {ocr_tool(),
         {"scene", "render", ocr_fixture("scenes/" + name + ".json").string(), "--out", out.string()},
         {},
         {}},
        60s);
    if (result.exit_status != 0)
        throw std::runtime_error("scene render " + name + ": " + result.out + result.err);
    // `truth` is null for a scene that writes no truth.json; reading a key from it with at() would
    // throw.
    Json truth = fs::exists(out / "truth.json") ? read_json(out / "truth.json") : Json(nullptr);
    return {out, std::move(truth)};
}

Json rect(int x, int y, int w, int h) { return Json::array({x, y, w, h}); }

// Takes out floating-point noise below the fourth decimal: 1.23456 gives 1.2346.
double round4(double value) { return std::round(value * 10000.0) / 10000.0; }

// The page's events from its "ocr_page_changed" on, in order: the matched
// rows, the readings, the pagination row and the progress.
void expect_page(Harness& harness, std::size_t page_changed, const Json& truth, int current_page,
                 int skills_found) {
    SCOPED_TRACE("page " + truth.value("pagination", std::string()) + ", page scan " +
                 std::to_string(current_page));
    // A snapshot, so the caller must have waited for the page's "ocr_progress", the last event
    // looked at here.
    const auto lines = harness.lines();
    // With 12 rows the layout is: 0 the page change, 1 to 12 the matched rows, 13 to 24 the
    // readings, 25 the pagination, 26 the progress; hence at least 2 * 12 + 3 = 27 events. Another
    // event in between would shift the indices and fail the checks.
    const auto events = harness.events_from(page_changed);
    const Json& rows = truth.at("rows");
    const std::size_t n = rows.size();
    ASSERT_EQ(n, 12u);
    ASSERT_GE(events.size(), 2 * n + 3);
    EXPECT_EQ(lines[events[0]].event, "ocr_page_changed");

    // The table's screen top: the panel's top plus the table top 83.
    int table_top = -1;
    // Walks back to the latest regions before the page, because the panel may have moved since the
    // start. `i-- > 0` tests before it decrements, so index 0 is visited and the unsigned counter
    // stops there. Without regions table_top stays -1 and the row checks fail.
    for (std::size_t i = page_changed; i-- > 0;) {
        if (lines[i].event == "debug_regions") {
            table_top = lines[i].payload.at("table").at(1).get<int>();
            break;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const OutputLine& row = lines[events[1 + i]];
        ASSERT_EQ(row.event, "debug_row") << row.text;
        EXPECT_EQ(row.payload.at("type"), "matched");
        // Rows follow at 25 pixels: with the table at 273, row 3 lies at 348.
        EXPECT_EQ(row.payload.at("y"), table_top + 25 * static_cast<int>(i));
        EXPECT_EQ(row.payload.at("h"), 25);
        EXPECT_EQ(row.payload.at("matched_name"), rows[i].at("name"));
    }
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("reading " + std::to_string(i));
        const OutputLine& reading = lines[events[1 + n + i]];
        ASSERT_EQ(reading.event, "skill_scanned") << reading.text;
        const Json& want = rows[i];
        EXPECT_EQ(reading.payload.at("skill_name"), want.at("name"));
        EXPECT_EQ(reading.payload.at("rank"), want.at("rank"));
        EXPECT_EQ(round4(reading.payload.at("current_points").get<double>()),
                  round4(want.at("current_points").get<double>()));
        EXPECT_EQ(reading.payload.at("is_mismatch"), want.at("is_mismatch"));
    }
    const std::string pagination = truth.at("pagination").get<std::string>();
    const OutputLine& pag = lines[events[1 + 2 * n]];
    EXPECT_EQ(pag.event, "debug_row");
    EXPECT_EQ(pag.payload, (Json{{"type", "pagination"},
                                 {"raw_text", pagination},
                                 {"parsed", pagination},
                                 {"category", "manual"}}));
    const OutputLine& progress = lines[events[2 + 2 * n]];
    ASSERT_EQ(progress.event, "ocr_progress") << progress.text;
    EXPECT_EQ(progress.payload.at("total_skills_expected"), 40);
    EXPECT_EQ(progress.payload.at("skills_found"), skills_found);
    EXPECT_EQ(progress.payload.at("current_page"), current_page);
    EXPECT_EQ(progress.payload.at("total_pages"), 0);
    EXPECT_EQ(progress.payload.at("current_category"), "manual");
}

// The truth's regions of a panel at capture position, moved onto the screen.
Json screen_regions(const Json& truth_regions, int dx, int dy) {
    // A copy, so the truth itself stays in capture coordinates. Values such as the row height or
    // text split do not depend on position and are left alone.
    Json moved = truth_regions;
    const auto shift_rect = [&](Json& r) {
        r[0] = r[0].get<int>() + dx;
        r[1] = r[1].get<int>() + dy;
    };
    // Spans are a left and a right x, so both ends move by dx and dy has no part.
    const auto shift_span = [&](Json& s) {
        s[0] = s[0].get<int>() + dx;
        s[1] = s[1].get<int>() + dx;
    };
    for (const char* key : {"window", "table", "total", "indicator"}) shift_rect(moved.at(key));
    for (auto& [name, r] : moved.at("columns").items()) shift_rect(r);
    for (auto& [name, r] : moved.at("templates").items()) shift_rect(r);
    for (auto& [name, s] : moved.at("col_screen").items()) shift_span(s);
    for (auto& [name, s] : moved.at("bars").items()) shift_span(s);
    return moved;
}

// Keeps the file's order, which the comparison with "missing_skills" at the end depends on.
std::vector<std::string> reference_names() {
    std::vector<std::string> names;
    for (const auto& skill : read_json(ocr_fixture("refdata/skill_reference.json"))) {
        names.push_back(skill.at("name").get<std::string>());
    }
    return names;
}

TEST(EventContract, ScannerFollowsTheGameWindowOnARealXServer) {
    // Destroyed last, after the programs that work inside it. In the same way the X server is
    // declared before its two clients and outlives them.
    TempDir dir;
    const Scene p1 = render_scene_file(dir, "basic_p1");
    const Scene p2 = render_scene_file(dir, "basic_p2");
    const Scene moved = render_scene_file(dir, "basic_p2_moved");
    const Scene noskills = render_scene_file(dir, "noskills");

    // The package folder: the scene's templates and packs, fresh caches.
    const fs::path package = dir / "package";
    fs::create_directories(package);
    fs::copy(p1.dir / "assets", package / "assets", fs::copy_options::recursive);
    fs::copy(p1.dir / "data", package / "data", fs::copy_options::recursive);
    fs::create_directories(dir / "home");

    // Large enough for the 1280 x 800 game window once it is moved to (200, 60).
    Xvfb xvfb(20s, "1600x900x24");
    FakeWindow window(dir, xvfb.display(), p1.game());
    Harness harness(dir, xvfb.display(), package);

    try {
        // Start: found, stable, the regions, then page 1.
        std::size_t at = harness.wait_for(event_is("debug_regions"), 0, "first debug_regions");
        {
            SCOPED_TRACE("start");
            const Json regions = harness.lines()[at].payload;
            EXPECT_EQ(regions.at("window"), rect(320, 190, 906, 555));
            // Relative to the panel the table starts at (198,83): 320 + 198 = 518 and 190 + 83 =
            // 273.
            EXPECT_EQ(regions.at("table"), rect(518, 273, 703, 316));
            EXPECT_EQ(regions.at("row_height"), 25);
            EXPECT_EQ(regions.at("text_split"), 0.7);
            EXPECT_EQ(regions.at("font_size"), 13);
            if (p1.truth.contains("debug_regions")) {
                EXPECT_EQ(regions, screen_regions(p1.truth.at("debug_regions"), kWindowX, kWindowY));
            }
            // Searched from the first line, since this message may come before the regions event.
            harness.wait_for(log_contains("Skills window found at (320,190) 906x555"), 0, "found");
            at = harness.wait_for(event_is("ocr_page_changed"), at, "page 1");
            const std::size_t progress = harness.wait_for(event_is("ocr_progress"), at, "page 1 progress");
            expect_page(harness, at, p1.truth, 1, 12);
            EXPECT_EQ(harness.lines()[progress].payload.at("missing_names"), Json::array());
            at = progress + 1;
        }

        {
            SCOPED_TRACE("show basic_p2");
            window.command("show " + p2.game().string());
            at = harness.wait_for(event_is("ocr_page_changed"), at, "page 2");
            const std::size_t progress = harness.wait_for(event_is("ocr_progress"), at, "page 2 progress");
            expect_page(harness, at, p2.truth, 2, 24);
            at = progress + 1;
        }

        {
            SCOPED_TRACE("show basic_p2_moved");
            window.command("show " + moved.game().string());
            const std::size_t hide = harness.wait_for(event_is("ocr_overlays_hide"), at, "hide on drag");
            // The panel moved to capture (260,140); plus the window at (120,90) this gives
            // (380,230).
            const Json new_window = rect(380, 230, 906, 555);
            const std::size_t regions =
                harness.wait_for(regions_at(new_window), hide, "regions at the new place");
            const std::size_t redetected = harness.wait_for(
                log_contains("Skills panel re-detected at (380,230) 906x555"), hide, "re-detected");
            const auto lines = harness.lines();
            // A drag must be followed by re-detection without the wait for a stable panel that a
            // first find goes through, so its message may not appear between the two lines.
            for (std::size_t i = hide; i < redetected; ++i) {
                EXPECT_EQ(lines[i].text.find("Skills window found at"), std::string::npos)
                    << "stability wait after a drag: " << lines[i].text;
            }
            at = harness.wait_for(event_is("ocr_page_changed"), regions, "the moved page");
            const std::size_t progress =
                harness.wait_for(event_is("ocr_progress"), at, "moved page progress");
            // The third page scan, but still 24 skills: the rows of page 2 are read again and add
            // no new names.
            expect_page(harness, at, moved.truth, 3, 24);
            at = progress + 1;
        }

        {
            SCOPED_TRACE("unmap, move 200 60, map");
            // Each command is confirmed before the next, so the window is off the screen while it
            // moves and the scanner meets it at the new position.
            window.command("unmap");
            window.command("move 200 60");
            window.command("map");
            // The panel keeps its place in the capture, (260,140), so the window at (200,60) puts
            // it at (460,200).
            at = harness.wait_for(regions_at(rect(460, 200, 906, 555)), at,
                                  "regions of the moved game window");
            at = harness.wait_for(event_is("ocr_progress"), at, "page read after the window moved") + 1;
        }

        {
            SCOPED_TRACE("show noskills");
            window.command("show " + noskills.game().string());
            // Each wait starts from the line the previous one found, so the chain also checks the
            // order: hide, not found, closed, second hide.
            const std::size_t hide = harness.wait_for(event_is("ocr_overlays_hide"), at, "hide on close");
            const std::size_t gone =
                harness.wait_for(log_contains("Panel not found after"), hide, "not found");
            const std::size_t closed = harness.wait_for(
                log_contains("Skills window closed, waiting for it to reopen..."), gone, "closed");
            const std::size_t second = harness.wait_for(event_is("ocr_overlays_hide"), closed, "second hide");
            const auto lines = harness.lines();
            EXPECT_TRUE(lines[hide].payload.is_null()) << lines[hide].text;
            EXPECT_TRUE(lines[second].payload.is_null()) << lines[second].text;
            at = second + 1;
        }

        {
            SCOPED_TRACE("cancel");
            harness.send("cancel");
            const std::size_t complete = harness.wait_for(event_is("ocr_complete"), at, "ocr_complete");
            const Json result = harness.lines()[complete].payload;
            EXPECT_EQ(result.at("total_expected"), 38);
            EXPECT_EQ(result.at("total_found"), 23);
            std::set<std::string> read;
            for (const Json* truth : {&p1.truth, &p2.truth}) {
                for (const auto& row : truth->at("rows")) read.insert(row.at("name").get<std::string>());
            }
            // Built by the same rule the result has to follow: reference names that were neither
            // read nor excluded, in reference order, as JSON arrays compare by position. The
            // counts tie up: 23 found and 15 missing make 38 expected.
            Json missing = Json::array();
            for (const auto& name : reference_names()) {
                if (!read.contains(name) && !ocr::is_excluded_skill(name)) missing.push_back(name);
            }
            EXPECT_EQ(missing.size(), 15u);
            EXPECT_EQ(result.at("missing_skills"), missing);
            at = complete + 1;
        }

        {
            SCOPED_TRACE("show basic_p1 in a new run");
            window.command("show " + p1.game().string());
            const std::size_t progress = harness.wait_for(event_is("ocr_progress"), at, "new run progress");
            const Json payload = harness.lines()[progress].payload;
            // A new run counts from zero again: 12 skills on page scan 1, although the last run
            // had reached 24.
            EXPECT_EQ(payload.at("skills_found"), 12);
            EXPECT_EQ(payload.at("current_page"), 1);
            at = progress + 1;
        }

        {
            SCOPED_TRACE("scan-region change while monitoring");
            // "total" has a fraction, 10.9, which is expected to be cut to 10, and "table" has
            // three numbers where a rectangle needs four. "total" must take effect all the same.
            harness.send(R"(roi {"total": [10.9, 20, 30, 40], "table": [1, 2, 3]})");
            const std::size_t changed = harness.wait_for(event_is("roi_config_changed"), at, "the change");
            const std::size_t regions =
                harness.wait_for(event_is("debug_regions"), changed, "regions at once");
            // Regions are placed from the title's top-left, panel (416, 12); the
            // game window sits at (200, 60) and the panel at capture (200, 100).
            EXPECT_EQ(harness.lines()[regions].payload.at("total"),
                      rect(400 + 416 + 10, 160 + 12 + 20, 30, 40));
        }
    } catch (const std::runtime_error&) {
        // The failure is recorded with the harness's output.
    }
}

}  // namespace
}  // namespace vardant::test
