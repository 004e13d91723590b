// The page walk: the screenshot tool opens every page, dialog and overlay of
// its shot table with the in-process fake service. No request may be made on
// the GUI thread on the way. And every route the walk calls, served in shapes
// the service should never send, must leave the program without crash
// reports, its loading states ended and its good records still shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;

// Every route of the fake service the walk calls, with what it answers. The
// replies of pictures, of the sign-in's user details and of writes are served
// as they are: they are no list or answer a page loads.
enum class Served { mutated, as_is };

// A row that names no third value is mutated, so leaving a route out of the mutations has to be
// written down.
struct RouteRow {
    const char* route;
    const char* answer;
    Served served = Served::mutated;
};

// The table serves two purposes: it is the list of routes a mutated walk is told to mutate, and
// the list the clean walk's routes are checked against. The route strings go out and are compared
// exactly as written here, braces included.
const RouteRow kRoutes[] = {
    {"GET /api/globals", "globals ticker history"},
    {"GET /api/globals/player/{name~}", "player globals"},
    {"GET /api/image/user/{id}", "profile picture", Served::as_is},  // no JSON
    {"GET /api/img/{kind}/{id}", "entity picture", Served::as_is},   // no JSON
    {"GET /api/ingestion/trade", "trade ticker history"},
    {"GET /api/market/exchange", "exchange catalogue"},
    {"GET /api/market/exchange/orders", "my orders"},
    {"GET /api/market/exchange/orders/item/{item_id}", "item order book"},
    {"GET /api/market/prices/exchange/{item_id}", "item price history"},
    {"GET /api/market/trade-requests", "trade requests"},
    {"GET /api/news", "news posts"},
    {"GET /api/news/{id}", "news article"},
    {"GET /api/notifications", "notifications"},
    {"GET /api/oauth/userinfo", "sign-in user details", Served::as_is},
    {"GET /api/societies/{ident~}", "society"},
    {"GET /api/streams", "live streams"},
    {"GET /api/tools/loadout", "account loadouts"},
    {"GET /api/tools/skills", "account skill values"},
    {"GET /api/users/inventory", "inventory"},
    {"GET /api/users/inventory/imports", "import history"},
    {"GET /api/users/inventory/imports/value-history", "inventory value history"},
    {"GET /api/users/inventory/imports/{id}/deltas", "import changes"},
    {"GET /api/users/inventory/markups", "inventory markups"},
    {"GET /api/users/preferences", "preferences"},
    {"GET /api/users/profiles/{ident~}", "profile"},
    {"GET /chat-cdn/avatars/{id}/{file}", "chat avatar", Served::as_is},           // no JSON
    {"GET /chat-cdn/embed/avatars/{file}", "default chat avatar", Served::as_is},  // no JSON
    {"GET /pub/absorbers", "absorbers list"},
    {"GET /pub/acquisition", "item acquisition"},
    {"GET /pub/areas", "areas list"},
    {"GET /pub/armorplatings", "armorplatings list"},
    {"GET /pub/armors", "armors list"},
    {"GET /pub/armorsets", "armorsets list"},
    {"GET /pub/blueprints", "blueprints list"},
    {"GET /pub/capsules", "capsules list"},
    {"GET /pub/clothings", "clothings list"},
    {"GET /pub/decorations", "decorations list"},
    {"GET /pub/effectchips", "effectchips list"},
    {"GET /pub/effects", "effects list"},
    {"GET /pub/enhancers", "enhancers list"},
    {"GET /pub/enumerations/Skill Ranks", "skill ranks"},
    {"GET /pub/excavators", "excavators list"},
    {"GET /pub/finderamplifiers", "finderamplifiers list"},
    {"GET /pub/finders", "finders list"},
    {"GET /pub/furniture", "furniture list"},
    {"GET /pub/items", "items list"},
    {"GET /pub/locations", "locations list"},
    {"GET /pub/materials", "materials list"},
    {"GET /pub/medicalchips", "medicalchips list"},
    {"GET /pub/medicaltools", "medicaltools list"},
    {"GET /pub/mindforceimplants", "mindforceimplants list"},
    {"GET /pub/misctools", "misctools list"},
    {"GET /pub/missionchains/{name}", "mission chain detail"},
    {"GET /pub/missions", "missions list"},
    {"GET /pub/mobs", "mobs list"},
    {"GET /pub/mobspawns", "mobspawns list"},
    {"GET /pub/pets", "pets list"},
    {"GET /pub/planets", "planets list"},
    {"GET /pub/professions", "professions list"},
    {"GET /pub/refiners", "refiners list"},
    {"GET /pub/scanners", "scanners list"},
    {"GET /pub/search", "search hits"},
    {"GET /pub/signs", "signs list"},
    {"GET /pub/skills", "skills list"},
    {"GET /pub/stimulants", "stimulants list"},
    {"GET /pub/storagecontainers", "storagecontainers list"},
    {"GET /pub/strongboxes", "strongboxes list"},
    {"GET /pub/teleportationchips", "teleportationchips list"},
    {"GET /pub/usage/{name}", "item usage"},
    {"GET /pub/vehicles", "vehicles list"},
    {"GET /pub/vendors", "vendors list"},
    {"GET /pub/weaponamplifiers", "weaponamplifiers list"},
    {"GET /pub/weapons", "weapons list"},
    {"GET /pub/weaponvisionattachments", "weaponvisionattachments list"},
    {"GET /vi/{id}/hqdefault.jpg", "video still", Served::as_is},  // no JSON
    {"GET /{file}", "map picture", Served::as_is},                 // no JSON
    {"PUT /api/users/inventory", "saved inventory import", Served::as_is},
    {"PUT /api/users/preferences", "saved preference", Served::as_is},
};

// Compares whole strings and does not expand the patterns, so the walk's record has to name routes
// by pattern. The result points into the static table and is null for a route without a row.
const RouteRow* table_row(const std::string& route) {
    for (const RouteRow& row : kRoutes) {
        if (route == row.route) return &row;
    }
    return nullptr;
}

struct Walk {
    // Stays -1 when the process does not end in time, and also for a walk read from a recorded
    // file.
    int status = -1;
    std::string err;
    // Not an object when the walk left no readable record, which is why the tests check
    // is_object() first.
    Json record;
    // The folder of the walk's PNG files and index page.
    std::filesystem::path shots;
};

// One run of the screenshot tool in its own temporary folder. The folder belongs to this object,
// so the paths in a Walk from result() are good only as long as the WalkRun lives.
class WalkRun {
public:
    explicit WalkRun(const std::string& mutation = {}) : file_(temp_.path() / "walk.json") {
        // The clean and the mutated walks get the same clock value, since ReplyShapes compares
        // their texts string by string.
        std::vector<std::string> args{(temp_.path() / "shots").string(), "--clock", "2024-01-01T00:00:00Z",
                                      "--walk", file_.string()};
        // The suite runs walks beside other tests: each takes the cores CTest gave it.
        if (const char* jobs = std::getenv("VARDANT_WALK_JOBS"); jobs != nullptr && *jobs != '\0')
            args.insert(args.end(), {"--jobs", jobs});
        // An empty mutation means the clean walk: neither option is passed and the replies stay as
        // they are.
        if (!mutation.empty()) {
            args.insert(args.end(), {"--mutate", mutation});
            for (const RouteRow& row : kRoutes) {
                // The option is repeated once for each mutated row. Rows marked as_is are never
                // named to the tool.
                if (row.served == Served::mutated) args.insert(args.end(), {"--mutate-route", row.route});
            }
        }
        runner_ = std::make_unique<test::ProcessRunner>(
            test::ProcessOptions{test::env_path("VARDANT_SCREENSHOTS"), args, {}, temp_.path()});
    }

    Walk result() {
        Walk walk;
        const std::optional<int> status = runner_->wait_for_exit(600s);
        walk.status = status.value_or(-1);
        // Read after the wait, so that it holds what the process wrote up to its end.
        walk.err = runner_->stderr_text();
        std::ifstream in(file_);
        // With exceptions turned off, a missing or cut-off file gives a discarded value instead of
        // a throw, and the test can then fail with the stderr text in its message.
        walk.record = Json::parse(in, nullptr, false);
        walk.shots = temp_.path() / "shots";
        return walk;
    }

private:
    // The order matters: file_ is built from temp_, and runner_ comes last so that it is destroyed
    // first, while its working folder still exists.
    test::TempDir temp_;
    std::filesystem::path file_;
    std::unique_ptr<test::ProcessRunner> runner_;
};

// The clean walk, once per test program; under CTest the one its set-up test
// recorded (VARDANT_CLEAN_WALK), shared by the walk's tests.
const Walk& clean_walk() {
    // Kept for the program's run: its folder holds the walk's shots.
    static std::unique_ptr<WalkRun> own_run;
    // The lambda runs on the first call only; later calls get the same Walk. A full walk may take
    // minutes, so the tests must not each start one.
    static const Walk walk = [] {
        const char* recorded = std::getenv("VARDANT_CLEAN_WALK");
        // A variable that is set but empty counts as not set, and the program then does the walk
        // itself.
        if (recorded == nullptr || *recorded == '\0') {
            own_run = std::make_unique<WalkRun>();
            return own_run->result();
        }
        Walk read;
        std::ifstream in(recorded);
        read.record = Json::parse(in, nullptr, false);
        // There is no stderr to show for a recorded walk, so a failure message names the file it
        // was read from.
        read.err = std::string("the clean walk recorded in ") + recorded;
        // Expects the layout WalkRun uses, with the record and the "shots" folder side by side.
        read.shots = std::filesystem::path(recorded).parent_path() / "shots";
        return read;
    }();
    return walk;
}

// A member of the walk's record; empty when the record lacks it.
const Json& record_member(const Walk& walk, const char* key) {
    // Static, because a reference to it is returned and has to stay valid after the call.
    static const Json none;
    const Json* member = find_member(walk.record, key);
    return member ? *member : none;
}

// Gives an empty set for a shot the record lacks. In ReplyShapes such a shot then counts as having
// lost its good texts. Being a set, it does not tell how often a text is shown.
std::set<std::string> texts_of(const Walk& walk, const std::string& shot) {
    const Json* texts = find_member(record_member(walk, "shots"), shot.c_str());
    std::set<std::string> out;
    if (texts) {
        for (const Json& text : list_or_empty(*texts)) out.insert(text.get<std::string>());
    }
    return out;
}

// Every text of the fake's answers: the texts the good records show.
void collect_strings(const Json& value, std::set<std::string>& out) {
    if (value.is_string()) {
        // Texts under four bytes are left out: "PED" is never collected and so never asked for.
        // Strings this short are poor evidence that a particular record is shown.
        if (value.get_ref<const std::string&>().size() >= 4) out.insert(value.get<std::string>());
    } else if (value.is_structured()) {
        // Iterating over a JSON object gives its values, so the keys are not collected.
        for (const Json& element : value) collect_strings(element, out);
    }
}

const std::set<std::string>& fixture_strings() {
    static const std::set<std::string> strings = [] {
        std::set<std::string> out;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(test::fixture_path("service"))) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            // A file that does not parse gives a discarded value, which is neither a string nor
            // structured and adds nothing.
            collect_strings(Json::parse(in, nullptr, false), out);
        }
        return out;
    }();
    return strings;
}

// Matches the word anywhere in the text, but only with a capital L.
bool is_loading_text(const std::string& text) { return text.find("Loading") != std::string::npos; }

// The failures are not fatal, so one run lists every request and every report. A record without
// these members reports nothing, and for that reason callers first make sure the record is an
// object.
void expect_clean(const Walk& walk) {
    for (const Json& request : list_or_empty(record_member(walk, "gui_thread_requests")))
        ADD_FAILURE() << "request on the GUI thread: " << request.get<std::string>();
    for (const Json& report : list_or_empty(record_member(walk, "crash_reports")))
        ADD_FAILURE() << "crash report:\n" << report.get<std::string>();
}

TEST(PageWalk, NoRequestIsMadeOnTheGuiThread) {
    const Walk& walk = clean_walk();
    ASSERT_TRUE(walk.record.is_object()) << "no walk record; stderr:\n" << walk.err;
    expect_clean(walk);
}

// A route new to the walk fails here until it has a row, and with the row comes the choice whether
// its answers are mutated.
TEST(PageWalk, EveryRouteTheWalkCallsIsInTheReplyShapeTable) {
    const Walk& walk = clean_walk();
    ASSERT_TRUE(walk.record.is_object()) << walk.err;
    const Json& routes = list_or_empty(record_member(walk, "routes"));
    // The loop below would pass on an empty list without having checked anything.
    ASSERT_FALSE(routes.empty());
    for (const Json& route : routes) {
        EXPECT_NE(table_row(route.get<std::string>()), nullptr)
            << "the reply shape table lacks " << route.get<std::string>();
    }
}

// Each shot shows its own view: written, unlike every other shot, and on the index page.
TEST(PageWalk, EveryShotIsWrittenUnlikeTheOthersAndListedOnTheIndexPage) {
    const Walk& walk = clean_walk();
    ASSERT_TRUE(walk.record.is_object()) << walk.err;
    const Json& shots = record_member(walk, "shots");
    ASSERT_TRUE(shots.is_object());
    // A lower bound, so that a walk that broke off early does not pass with the few shots it made.
    ASSERT_GT(shots.size(), 100u);
    const std::string index = test::read_file(walk.shots / "index.html");
    // The key is the whole content of the PNG file, the value the first shot that had it.
    std::map<std::string, std::string> shot_of_bytes;
    for (const auto& item : shots.items()) {
        const std::string& name = item.key();
        const std::filesystem::path file = walk.shots / (name + ".png");
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        // emplace does not overwrite: for a second shot with the same bytes it returns the
        // existing entry, so the message can name both.
        const auto [same, inserted] = shot_of_bytes.emplace(test::read_file(file), name);
        EXPECT_TRUE(inserted) << name << " is the same picture as " << same->second;
        EXPECT_NE(index.find("src=\"" + name + ".png\""), std::string::npos) << name;
    }
}

// The parameter is the name of the mutation, handed to the tool as it stands.
class ReplyShapes : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplyShapes, LeaveNoCrashNoEndlessLoadingAndTheGoodRecordsShown) {
    const std::string& mutation = GetParam();
    WalkRun run(mutation);
    const Walk& clean = clean_walk();
    const Walk walk = run.result();
    ASSERT_TRUE(clean.record.is_object()) << clean.err;
    ASSERT_TRUE(walk.record.is_object()) << "no walk record; stderr:\n" << walk.err;
    expect_clean(walk);
    // Elements put in beside the good ones must not hide them.
    const bool beside = mutation == "null-element" || mutation == "text-element";
    // Goes through the clean walk's shots, so a shot missing from the mutated walk is still looked
    // at.
    for (const auto& item : record_member(clean, "shots").items()) {
        const std::string& shot = item.key();
        const std::set<std::string> texts = texts_of(walk, shot);
        const std::set<std::string> before = texts_of(clean, shot);
        for (const std::string& text : texts) {
            // A loading text that the clean walk shows as well is allowed; only one that appears
            // under the mutation means a page still waits.
            if (!is_loading_text(text) || before.count(text) != 0) continue;
            ADD_FAILURE() << shot << " still shows \"" << text << "\"";
        }
        if (!beside) continue;
        for (const std::string& text : before) {
            // Only texts that come from the fake's answers have to stay. Others, such as a line
            // that counts rows, may rightly change when elements are added.
            if (fixture_strings().count(text) != 0 && texts.count(text) == 0)
                ADD_FAILURE() << shot << " no longer shows \"" << text << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Mutations, ReplyShapes,
                         ::testing::Values("null-element", "text-element", "number-for-text",
                                           "object-for-list", "empty-object"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold letters, digits and underscores but no hyphens,
                             // so "null-element" becomes "null_element". The parameter itself
                             // keeps its hyphen, which the tool expects.
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace vardant
