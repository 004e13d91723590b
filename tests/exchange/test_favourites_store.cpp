// The favourites store: its local file, the change rules, the merge with the
// account preference, the order of uploads, and changes kept over an older
// account copy after a failed upload.
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "client/exchange/favourites_store.h"
#include "client/platform/file_system.h"
#include "tests/exchange/exchange_service_test.h"

namespace vardant::exchange {
namespace {

using namespace std::chrono_literals;
using fake::Fault;

// The same path serves the download (GET) and the uploads (PUT).
const std::string kPreferences = "/api/users/preferences";
const char* kFixtureFolder = "8d2c6f1e-2b7a-4c51-9a4e-0f3b6d7c5a10";

// Works on a file in the fixture's own home folder and the fake service, so a test can set up the
// local copy and the account copy separately and see which one wins.
class FavouritesStoreTest : public test::ExchangeServiceTest {
protected:
    std::filesystem::path file() const { return home_.path() / "favourites.json"; }
    std::string file_text() const { return platform::read_file_bytes(file()); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a store reads it. Existing content is replaced.
    void write_file(const std::string& text) const { std::ofstream(file()) << text; }

    // The store reads its file while it is built, so write_file() has to come first. Without a
    // client it works on the file alone.
    std::unique_ptr<FavouritesStore> make_store(bool with_client = true) {
        return std::make_unique<FavouritesStore>(with_client ? client_ : nullptr, file());
    }

    // The "data" of each upload so far, oldest first.
    std::vector<Json> uploads() const {
        std::vector<Json> sent;
        for (const auto& request : fake_.requests_to("PUT", kPreferences)) {
            const Json body = Json::parse(request.body);
            EXPECT_EQ(body["key"], "exchange.favourites");
            sent.push_back(body["data"]);
        }
        return sent;
    }
    // Waits for at least `count` uploads to reach the service. That says nothing about extra ones,
    // nor whether the store has handled the reply yet; settle() is for that.
    bool wait_for_uploads(size_t count) {
        return QTest::qWaitFor([&] { return fake_.requests_to("PUT", kPreferences).size() >= count; },
                               test::kWaitMs);
    }
    // Runs one whole merge: the download on its worker, then the part that is posted back to this
    // thread.
    void merge(FavouritesStore& store) {
        store.load_from_server();
        settle("favourites-load");
        EXPECT_TRUE(store.loaded());
    }
    // Waits until the named worker ended and what it posted to the GUI thread ran.
    static void settle(const char* thread_name) {
        // A worker that is not listed counts as ended, so settle() must be called after the work
        // was started.
        const auto ended = [thread_name] {
            for (const auto& thread : active_threads()) {
                if (thread.name == thread_name && thread.alive) return false;
            }
            return true;
        };
        ASSERT_TRUE(QTest::qWaitFor(ended, test::kWaitMs));
        // Queued calls to one receiver run in the order they were posted. Once this one has run,
        // what the worker posted to the application object before it ended has run too.
        bool ran = false;
        QMetaObject::invokeMethod(
            qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, test::kWaitMs));
    }
    // Sets the account's answer for a download, wrapped under the key the store looks for.
    void account_holds(const Json& favourites) {
        fake_.add_fault(Fault::reply("GET", kPreferences, 200, Json{{"exchange.favourites", favourites}}));
    }
};

TEST_F(FavouritesStoreTest, TheFileIsTheDataOnOneLine) {
    auto store = make_store(false);
    const std::string folder = store->create_folder("A");
    // The id is a UUID in text form like kFixtureFolder: 32 hex digits and 4 hyphens.
    EXPECT_EQ(folder.size(), 36u);
    store->add_favourite(5, folder);
    store->add_favourite(7);
    // Compared as exact text, so the order of keys and the space after each colon and comma are
    // part of the format.
    EXPECT_EQ(file_text(), R"({"folders": [{"id": ")" + folder +
                               R"(", "name": "A", "items": [5], "order": 0}], "items": [7]})");
    store->delete_folder(folder);
    // Item 5 comes out of the deleted folder and lands behind 7, which was in the root already.
    EXPECT_EQ(file_text(), R"({"folders": [], "items": [7, 5]})");

    const std::string other = store->create_folder("Å");
    // Letters outside ASCII are written as escapes, which keeps the file plain ASCII.
    EXPECT_NE(file_text().find(R"("name": "\u00c5")"), std::string::npos);
    // A new store reads back what the first wrote.
    const FavouritesData written = store->get_data();
    EXPECT_EQ(make_store(false)->get_data(), written);
    EXPECT_EQ(written.folders.at(0).id, other);
}

TEST_F(FavouritesStoreTest, ChangeRules) {
    auto store = make_store(false);
    QSignalSpy changed(store.get(), &FavouritesStore::changed);
    const std::string a = store->create_folder("A");
    const std::string b = store->create_folder("B");
    const std::string c = store->create_folder("C");
    struct Step {
        const char* what;
        std::function<void()> change;
        int emitted;  // changed() signals of the step
        std::vector<int64_t> root;
        std::vector<int64_t> in_a;
    };
    // The steps share one store and build on each other, so their order matters. Item 7, for
    // instance, starts in the root because "nope" is unknown, moves into A, and returns behind 9
    // as {9, 7}. Adding 5 again without a folder leaves it in A.
    const std::vector<Step> steps = {
        {"add to a folder", [&] { store->add_favourite(5, a); }, 1, {}, {5}},
        {"adding again does nothing", [&] { store->add_favourite(5); }, 0, {}, {5}},
        {"an unknown folder means the root", [&] { store->add_favourite(7, "nope"); }, 1, {7}, {5}},
        {"toggling a filed item removes it", [&] { EXPECT_FALSE(store->toggle_favourite(5)); }, 1, {7}, {}},
        {"toggling adds to the root", [&] { EXPECT_TRUE(store->toggle_favourite(9)); }, 1, {7, 9}, {}},
        {"move into a folder", [&] { store->move_to_folder(7, a); }, 1, {9}, {7}},
        {"move to no folder", [&] { store->move_to_folder(7, std::nullopt); }, 1, {9, 7}, {}},
        {"removing what is no favourite still saves", [&] { store->remove_favourite(42); }, 1, {9, 7}, {}},
        {"renaming an unknown folder does nothing",
         [&] { store->rename_folder("nope", "X"); },
         0,
         {9, 7},
         {}},
        {"deleting an unknown folder does nothing", [&] { store->delete_folder("nope"); }, 0, {9, 7}, {}},
        {"moving 5 and 7 into A",
         [&] { store->add_favourite(5, a), store->move_to_folder(7, a); },
         2,
         {9},
         {5, 7}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Clears what the setup and the step before emitted, so the count belongs to this step
        // alone.
        changed.clear();
        step.change();
        EXPECT_EQ(changed.count(), step.emitted);
        EXPECT_EQ(store->get_root_item_ids(), step.root);
        EXPECT_EQ(store->get_folder_item_ids(a), step.in_a);
    }
    // Deleting a folder keeps its items after the root's own.
    store->add_favourite(11);
    store->move_to_folder(9, a);
    store->add_favourite(12, b);
    store->delete_folder(a);
    // Before the deletion the root held 11 and folder A held 5, 7, 9; the folder's items are
    // appended in that order.
    EXPECT_EQ(store->get_root_item_ids(), (std::vector<int64_t>{11, 5, 7, 9}));
    // With keep_items false the folder's items are dropped from the favourites and not moved to
    // the root.
    store->delete_folder(b, /*keep_items*/ false);
    EXPECT_FALSE(store->is_favourite(12));
    EXPECT_EQ(store->get_all_item_ids(), (std::set<int64_t>{5, 7, 9, 11}));

    // Orders: the remaining folder keeps 2, a new one takes the count before it.
    const std::string d = store->create_folder("D");
    // -1 stands for a folder without an order, which would show up as a mismatch.
    std::vector<std::pair<std::string, int64_t>> orders;
    for (const auto& folder : store->get_folders())
        orders.emplace_back(folder.name, folder.order.value_or(-1));
    EXPECT_EQ(orders, (std::vector<std::pair<std::string, int64_t>>{{"D", 1}, {"C", 2}}));
    // The new order is the position in the given list, and the unknown id still takes up position
    // 0. So D gets 1 and C gets 2, the values they had.
    store->reorder_folders({"nope", d, c});
    orders.clear();
    for (const auto& folder : store->get_folders())
        orders.emplace_back(folder.name, folder.order.value_or(-1));
    EXPECT_EQ(orders, (std::vector<std::pair<std::string, int64_t>>{{"D", 1}, {"C", 2}}));
    // A folder that is not in the list keeps its number: C moves to 0 and D stays at 1.
    store->reorder_folders({c});
    orders.clear();
    for (const auto& folder : store->get_folders())
        orders.emplace_back(folder.name, folder.order.value_or(-1));
    EXPECT_EQ(orders, (std::vector<std::pair<std::string, int64_t>>{{"C", 0}, {"D", 1}}));
}

TEST_F(FavouritesStoreTest, FilesAreReadLeniently) {
    // Mixes usable and unusable entries: the string "4", the fraction 2.5, `true` and the bare 7
    // among the folders are skipped, while 5.0 counts as 5. Folder H has no items at all and is
    // still kept.
    write_file(R"({"folders": [{"id": "f", "name": "F", "items": [3, "4", 5.0], "order": 2},
                               {"id": "g", "name": "G", "items": []}, 7,
                               {"id": "h", "name": "H", "order": 1}],
                   "items": [1, 2.5, true, 8]})");
    auto store = make_store(false);
    EXPECT_EQ(store->get_root_item_ids(), (std::vector<int64_t>{1, 8}));
    EXPECT_EQ(store->get_folder_item_ids("f"), (std::vector<int64_t>{3, 5}));
    std::vector<std::string> names;
    for (const auto& folder : store->get_folders()) names.push_back(folder.name);
    // G has no order and sorts before H with 1 and F with 2. The order stays unset and is not
    // turned into 0.
    EXPECT_EQ(names, (std::vector<std::string>{"G", "H", "F"}));
    EXPECT_EQ(store->get_folders()[0].order, std::nullopt);

    struct Case {
        const char* text;
        bool warns;
    };
    // Valid JSON of the wrong shape gives empty favourites without a word; just text that does not
    // parse is logged.
    for (const auto& c :
         std::vector<Case>{{"[1, 2]", false}, {R"({"items": 5})", false}, {"{broken", true}}) {
        SCOPED_TRACE(c.text);
        write_file(c.text);
        // The log keeps growing over the cases, so the lines are counted before and after.
        const size_t warnings =
            log_.lines_starting("[Vardant.FavouritesStore] Failed to load local favourites: ").size();
        EXPECT_TRUE(make_store(false)->get_data().empty());
        EXPECT_EQ(log_.lines_starting("[Vardant.FavouritesStore] Failed to load local favourites: ").size(),
                  warnings + (c.warns ? 1 : 0));
    }
}

TEST_F(FavouritesStoreTest, AnUnwritableFileKeepsTheChangeAndUploadsIt) {
    // A plain file stands where the parent folder would be, so neither the folder nor the file in
    // it can be created.
    const std::filesystem::path blocker = home_.path() / "blocker";
    std::ofstream(blocker) << "a file where the folder should be";
    FavouritesStore store(client_, blocker / "favourites.json");
    store.add_favourite(5);
    EXPECT_EQ(store.get_root_item_ids(), std::vector<int64_t>{5});
    EXPECT_EQ(log_.lines_starting("[Vardant.FavouritesStore] Failed to save local favourites: ").size(), 1u);
    // The upload does not depend on the save: the change is held in memory and sent from there.
    ASSERT_TRUE(wait_for_uploads(1));
    EXPECT_EQ(uploads().back(), Json::parse(R"({"folders": [], "items": [5]})"));
}

TEST_F(FavouritesStoreTest, TheDefaultFileLivesInTheHomeFolder) {
    FavouritesStore store;
    EXPECT_EQ(store.local_path(), home_.path() / ".vardant" / "exchange_favourites.json");
    // Building the store creates the folder, but the file waits for the first save.
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / ".vardant"));
    EXPECT_FALSE(std::filesystem::exists(store.local_path()));
}

TEST_F(FavouritesStoreTest, MergesWithTheAccount) {
    write_file(R"({"folders": [], "items": [1, 2]})");
    auto store = make_store();
    QSignalSpy changed(store.get(), &FavouritesStore::changed);

    // A failed download still ends the load, so merge() finds loaded() true although no data came.
    fake_.add_fault(Fault::reply("GET", kPreferences, 500, Json{{"error", "down"}}));
    merge(*store);  // no data: nothing changes, nothing is sent
    EXPECT_EQ(store->get_root_item_ids(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(changed.count(), 0);

    account_holds(Json::object());
    merge(*store);  // an empty account copy takes the local one
    ASSERT_TRUE(wait_for_uploads(1));
    EXPECT_EQ(uploads().back(), Json::parse(R"({"folders": [], "items": [1, 2]})"));
    // The local data was sent and not changed, so there is nothing to signal.
    EXPECT_EQ(changed.count(), 0);

    account_holds(Json::parse(R"({"folders": [], "items": []})"));
    merge(*store);  // an account copy with keys wins, even an empty one
    EXPECT_TRUE(store->get_data().empty());
    EXPECT_EQ(file_text(), R"({"folders": [], "items": []})");
    EXPECT_EQ(changed.count(), 1);
    // Still the one upload from the step before: taking over the account's copy sends nothing
    // back.
    EXPECT_EQ(uploads().size(), 1u);

    tokens_.set_token(std::nullopt);
    fake_.clear_requests();
    // Signed out, the load finishes within the call, so there is no worker to wait for.
    store->load_from_server();
    EXPECT_TRUE(store->loaded());
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(FavouritesStoreTest, UploadsArriveInChangeOrder) {
    auto store = make_store();
    // The first upload is held for a second while two more changes follow, so uploads that ran
    // side by side could overtake it.
    fake_.add_fault(Fault::delayed("PUT", kPreferences, 1s));
    store->add_favourite(1);
    store->add_favourite(2);
    store->remove_favourite(1);
    ASSERT_TRUE(wait_for_uploads(3));
    // An upload carries the favourites as they were at its change, not the latest ones, and none
    // is merged with the next.
    EXPECT_EQ(uploads(), (std::vector<Json>{Json::parse(R"({"folders": [], "items": [1]})"),
                                            Json::parse(R"({"folders": [], "items": [1, 2]})"),
                                            Json::parse(R"({"folders": [], "items": [2]})")}));
}

TEST_F(FavouritesStoreTest, AChangeWhoseUploadFailedSurvivesTheNextMerge) {
    auto store = make_store();
    merge(*store);  // the fixtures' account copy
    EXPECT_EQ(store->get_folder_item_ids(kFixtureFolder), (std::vector<int64_t>{1000301, 1000302}));
    EXPECT_TRUE(uploads().empty());

    fake_.add_fault(Fault::reply("PUT", kPreferences, 500, Json{{"error", "down"}}));
    store->add_favourite(424242);
    // The upload has reached the service, but the 500 it gets leaves the change marked as not
    // sent.
    ASSERT_TRUE(wait_for_uploads(1));

    account_holds(Json::parse(R"({"folders": [], "items": [1]})"));
    merge(*store);
    // The copies are not mixed: the store keeps its own whole, with the new item and 2000101 from
    // the first merge, and the account's item 1 is not taken in.
    EXPECT_TRUE(store->is_favourite(424242));
    EXPECT_TRUE(store->is_favourite(2000101));
    EXPECT_FALSE(store->is_favourite(1));
    ASSERT_TRUE(wait_for_uploads(2));
    EXPECT_EQ(uploads().back(), favourites_to_json(store->get_data()));
    EXPECT_TRUE(log_.contains(
        "[Vardant.FavouritesStore] Favourites changed locally; keeping them over the account copy"));

    // Once an upload went through, the account's copy wins again.
    settle("favourites-sync");
    account_holds(Json::parse(R"({"folders": [], "items": [1]})"));
    merge(*store);
    EXPECT_EQ(store->get_root_item_ids(), std::vector<int64_t>{1});
}

TEST_F(FavouritesStoreTest, AFileNeverMergedDoesNotOverwriteTheAccount) {
    write_file("");
    tokens_.set_token(std::nullopt);
    auto store = make_store();
    // This change is made signed out and before any merge, so it must not count as one to keep
    // over the account's copy.
    store->add_favourite(5);
    tokens_.set_token(test::kTestToken);
    account_holds(Json::parse(R"({"folders": [], "items": [10, 11, 12]})"));
    merge(*store);
    // The account's copy replaces the local one whole: item 5 is gone from memory and from the
    // file, and nothing is sent.
    EXPECT_EQ(store->get_root_item_ids(), (std::vector<int64_t>{10, 11, 12}));
    EXPECT_EQ(file_text(), R"({"folders": [], "items": [10, 11, 12]})");
    EXPECT_TRUE(uploads().empty());
}

}  // namespace
}  // namespace vardant::exchange
