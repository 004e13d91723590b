// The public data client and its two caches, with the clock in the test's hand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "client/api/data_client.h"
#include "tests/api/api_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

using namespace vardant::api;

namespace vardant {
namespace {

namespace fs = std::filesystem;
using fake::Fault;
using std::chrono::hours;
using std::chrono::seconds;

// Each test gets its own fake service, log, clock and cache folder, and every client from
// make_client shares them. A second client therefore acts like a restarted program: its memory is
// empty, but it finds the files the first one left.
class DataClientTest : public test::FakeServiceTest {
protected:
    // Files written during a test get their modification time from the real system. Starting the
    // fake clock at the same moment keeps their age near zero until a test advances it.
    DataClientTest() { clock_.set_utc(std::chrono::system_clock::now()); }

    // The client only borrows the clock, so it must not outlive the fixture; the tests keep their
    // clients in locals. An empty path selects cache_.
    std::unique_ptr<DataClient> make_client(fs::path cache = {}) {
        DataClientOptions options;
        options.cache_dir = cache.empty() ? cache_ : cache;
        options.clock = &clock_;
        options.fetch_timeout = seconds(10);
        options.search_timeout = seconds(10);
        return std::make_unique<DataClient>(config_, options);
    }
    // The count is never reset, so the numbers in a test are running totals over all of its
    // clients.
    size_t request_count() const { return fake_.requests().size(); }
    // Plants a cache file whose modification time lies `age` before the clock.
    void plant(const std::string& name, const std::string& text, std::chrono::system_clock::duration age) {
        // The text goes in first because writing would reset the modification time set on the next
        // line.
        test::write_file(cache_ / name, text);
        // last_write_time takes file_clock times, whose epoch may differ from that of
        // system_clock, hence the conversion.
        fs::last_write_time(cache_ / name, std::chrono::file_clock::from_sys(clock_.utc_now() - age));
    }
    // Also a running total: all clients of a test write to the same log_, so the count carries
    // over from one client to the next.
    size_t fetch_failures() const { return log_.lines_starting("[Vardant.DataAPI] Failed to fetch").size(); }
    void network_down(const std::string& path) {
        // The fault stays in force for repeated requests. A test that wants the path to answer
        // again must call clear_faults first.
        fake_.add_fault(Fault::dropped("GET", path, Fault::Drop::before_headers, 0, 0));
    }

    test::FakeClock clock_;
    test::TempDir dir_;
    // Members are initialised in declaration order, and this initialiser reads dir_, so dir_ has
    // to stay above it.
    fs::path cache_ = dir_.path() / "data" / "cache";
};

// Comparing two answers without the star compares pointers, so it proves that the cached object
// itself came back. At 1799 seconds the copy is one second short of the 1800-second limit.
TEST_F(DataClientTest, FreshMemoryAnswersWithoutRequestOrFile) {
    auto client = make_client();
    const auto first = client->get_weapons();
    EXPECT_EQ(*first, fake_.fixture("pub/weapons"));
    EXPECT_EQ(request_count(), 1u);
    // If the client looked at the file again, this text would not parse and the answer could not
    // be the first object.
    test::write_file(cache_ / "weapons.json", "{corrupt");
    clock_.advance(seconds(1799));
    EXPECT_EQ(client->get_weapons(), first);  // the same object, not a copy
    EXPECT_EQ(request_count(), 1u);
}

// Memory age counts from the read, not from the file's own time. The file is 1799 seconds old when
// read; 1799 seconds later its content is 3598 seconds old but still served. One more second
// brings the memory copy to 1800, and the client asks the service.
TEST_F(DataClientTest, FreshFileIsReadOnceThenServedFromMemoryFromTheReadOn) {
    plant("weapons.json", R"([{"Name": "From file"}])", seconds(1799));
    auto client = make_client();
    EXPECT_EQ((*client->get_weapons())[0]["Name"], "From file");
    EXPECT_EQ(request_count(), 0u);
    // With the file gone, the next answer can come only from memory, and the one after that only
    // from the service.
    fs::remove(cache_ / "weapons.json");
    clock_.advance(seconds(1799));
    EXPECT_EQ((*client->get_weapons())[0]["Name"], "From file");
    EXPECT_EQ(request_count(), 0u);
    clock_.advance(seconds(1));
    EXPECT_EQ(*client->get_weapons(), fake_.fixture("pub/weapons"));
    EXPECT_EQ(request_count(), 1u);
}

// An age of exactly 1800 seconds already counts as stale, so a copy is fresh only while its age is
// below the limit.
TEST_F(DataClientTest, StaleFileIsRefetchedAndReplaced) {
    plant("weapons.json", R"([{"Name": "Old"}])", seconds(1800));
    auto client = make_client();
    EXPECT_EQ(*client->get_weapons(), fake_.fixture("pub/weapons"));
    EXPECT_EQ(request_count(), 1u);
    // The file is compared as parsed JSON because its bytes need not match the fixture's:
    // non-ASCII characters are written as escapes.
    EXPECT_EQ(vardant::Json::parse(test::read_file(cache_ / "weapons.json")), fake_.fixture("pub/weapons"));
}

// The fallbacks are tried in order: memory, then file, then an empty list. Each step takes away
// the source used before it, and the failure count rises by one per step.
TEST_F(DataClientTest, FailedFetchAnswersTheBestCopyOfAnyAge) {
    // Memory copy of any age.
    {
        // The inner scope destroys this client, so its memory copy cannot answer in the later
        // steps.
        auto client = make_client();
        const auto kept = client->get_weapons();
        // Ten hours is far past the limit, so the client has to try the service before it falls
        // back.
        clock_.advance(hours(10));
        network_down("/pub/weapons");
        EXPECT_EQ(client->get_weapons(), kept);
        EXPECT_EQ(fetch_failures(), 1u);
        fake_.clear_faults();
    }
    // No memory: the file of any age.
    plant("weapons.json", R"([{"Name": "Ten hours old"}])", hours(10));
    network_down("/pub/weapons");
    EXPECT_EQ((*make_client()->get_weapons())[0]["Name"], "Ten hours old");
    EXPECT_EQ(fetch_failures(), 2u);
    // Neither: an empty list.
    fs::remove(cache_ / "weapons.json");
    // The fault from the step before still holds, so this new client's request fails too and it
    // has no copy to fall back on.
    EXPECT_EQ(*make_client()->get_weapons(), vardant::Json::array());
    ASSERT_EQ(fetch_failures(), 3u);
    // The message names the endpoint relative to the API base, so "/weapons" appears without
    // "/pub".
    EXPECT_EQ(log_.lines_starting("[Vardant.DataAPI] Failed to fetch /weapons: ").size(), 3u);
}

// expire_cache makes copies stale but keeps them, whereas invalidate_cache deletes them. Expired
// copies are no longer served directly, yet they still answer when the refetch fails.
TEST_F(DataClientTest, ExpiredCacheRefetchesYetStaysTheFallback) {
    // A copy read from a fresh file, and one fetched: both become stale.
    plant("weapons.json", R"([{"Name": "From file"}])", seconds(10));
    auto client = make_client();
    EXPECT_EQ((*client->get_weapons())[0]["Name"], "From file");
    const auto mobs = client->get_mobs();
    // Only the mobs were requested; the weapons came from the planted file.
    EXPECT_EQ(request_count(), 1u);

    // Expiry covers files as well as memory. The planted file is only ten seconds old and would
    // otherwise still count as fresh.
    client->expire_cache();
    EXPECT_EQ(*client->get_weapons(), fake_.fixture("pub/weapons"));
    EXPECT_EQ(request_count(), 2u);
    // Fetched after the expiry: fresh again.
    EXPECT_EQ(*client->get_weapons(), fake_.fixture("pub/weapons"));
    EXPECT_EQ(request_count(), 2u);

    // Offline after another expiry: every list keeps its last copy, memory
    // and file alike, and a restart still has them.
    client->expire_cache();
    fake_.add_fault(Fault::reply("GET", "/pub/weapons", 503, {{"error", "down"}}, 0));
    fake_.add_fault(Fault::reply("GET", "/pub/mobs", 503, {{"error", "down"}}, 0));
    EXPECT_EQ(*client->get_weapons(), fake_.fixture("pub/weapons"));
    EXPECT_EQ(client->get_mobs(), mobs);
    // Each of the two getters tried the service once and got a 503, which takes the total from 2
    // to 4.
    EXPECT_EQ(request_count(), 4u);
    EXPECT_TRUE(fs::exists(cache_ / "weapons.json"));
    EXPECT_TRUE(fs::exists(cache_ / "mobs.json"));
    // The hour puts the file past the freshness limit. The new client has its own object, so the
    // lists are compared by value and not by pointer.
    clock_.advance(hours(1));
    EXPECT_EQ(*make_client()->get_mobs(), *mobs);
}

// Holders of a list (a page's store, its tables) keep sharing one copy with
// the cache across refetches that bring the same list.
TEST_F(DataClientTest, EqualRefetchKeepsTheHeldListAndAChangedOneReplacesIt) {
    // The checks on first, second and third compare pointers, while those with a star compare
    // content.
    auto client = make_client();
    const SharedJson first = client->get_weapons();
    client->expire_cache();
    EXPECT_EQ(client->get_weapons(), first) << "an equal answer gave a new copy";
    // refetch_by_name asks the service even though the copy was just fetched. That makes three
    // requests: the first get, the one after expiry, and this one.
    EXPECT_EQ(client->refetch_by_name("get_weapons"), first);
    EXPECT_EQ(request_count(), 3u);

    Json changed = fake_.fixture("pub/weapons");
    changed.push_back(Json{{"Name", "New Rifle"}});
    fake_.add_fault(Fault::reply("GET", "/pub/weapons", 200, changed));
    client->expire_cache();
    const SharedJson second = client->get_weapons();
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, changed);
    // A changed answer is stored as a new object and the old one is not edited, so a holder can go
    // on reading its list without a lock.
    EXPECT_EQ(*first, fake_.fixture("pub/weapons")) << "the held list changed under its holder";

    // The same list in other bytes keeps the held copy too; once the copy was
    // dropped, the same bytes as before make a new one.
    const std::string spaced = " " + write_json(changed, JsonStyle::spaced()) + "\n";
    // reply_text sends these exact bytes, so the added spaces reach the client. The held object is
    // kept because the parsed values are equal, whatever the raw text.
    fake_.add_fault(Fault::reply_text("GET", "/pub/weapons", 200, spaced));
    client->expire_cache();
    EXPECT_EQ(client->get_weapons(), second);
    // Dropping the entry leaves nothing to compare the next answer with, so equal content still
    // produces a new object.
    client->invalidate_cache("/weapons");
    fake_.add_fault(Fault::reply_text("GET", "/pub/weapons", 200, spaced));
    const SharedJson third = client->get_weapons();
    EXPECT_NE(third, second);
    EXPECT_EQ(*third, changed);
    EXPECT_EQ(request_count(), 6u);
}

// The 404 carries valid JSON, so the status alone must keep its body out of the cache. Comparing
// the file's bytes shows that it was not rewritten.
TEST_F(DataClientTest, ErrorStatusLeavesTheOldFile) {
    const std::string old_text = R"([{"Name": "Old"}])";
    plant("weapons.json", old_text, hours(1));
    fake_.add_fault(Fault::reply("GET", "/pub/weapons", 404, {{"error", "gone"}}));
    EXPECT_EQ((*make_client()->get_weapons())[0]["Name"], "Old");
    EXPECT_EQ(test::read_file(cache_ / "weapons.json"), old_text);
    EXPECT_TRUE(log_.contains("[Vardant.DataAPI] Failed to fetch /weapons: 404 Not Found"));
}

// A 200 status is not enough: a body that does not parse counts as a failed fetch. The HTML is not
// stored, where a later client would read it as a cache file.
TEST_F(DataClientTest, NonJsonAnswerIsAFailure) {
    fake_.add_fault(Fault::reply_text("GET", "/pub/weapons", 200, "<html>maintenance</html>"));
    EXPECT_EQ(*make_client()->get_weapons(), vardant::Json::array());
    EXPECT_EQ(fetch_failures(), 1u);
    EXPECT_FALSE(fs::exists(cache_ / "weapons.json"));
}

// These two getters fall back to an empty object instead of an empty list, so callers can look up
// keys without checking the type.
TEST_F(DataClientTest, AcquisitionAndUsageAlwaysAnswerAnObject) {
    auto client = make_client();
    network_down("/pub/acquisition");
    EXPECT_EQ(*client->get_acquisition("Opalo Rifle"), vardant::Json::object());
    fake_.clear_faults();
    // The empty object from the failed call was not cached as an answer, so this call reaches the
    // service.
    EXPECT_EQ(*client->get_acquisition("Opalo Rifle"), fake_.fixture("pub/acquisition")["Opalo Rifle"]);
    // A well-formed answer of the wrong type, here a list, is also replaced by an empty object.
    fake_.add_fault(Fault::reply("GET", "/pub/usage/*", 200, vardant::Json::array({1, 2})));
    EXPECT_EQ(*client->get_usage("Atrox Hide"), vardant::Json::object());
}

// In file names the characters "/", "?" and "=" become "_", while spaces and "&" stay.
// "/locations?Planet=Ark & Calypso" thus becomes "locations_Planet_Ark & Calypso.json", though the
// request itself is percent-encoded.
TEST_F(DataClientTest, ArgumentsAreEncodedInTheRequestAndKeptRawInTheCache) {
    auto client = make_client();
    EXPECT_EQ(*client->get_locations_for_planet("Ark & Calypso"),
              fake_.fixture("pub/locations")["Ark & Calypso"]);
    EXPECT_EQ(fake_.requests().back().target, "/pub/locations?Planet=Ark%20%26%20Calypso");
    EXPECT_TRUE(fs::exists(cache_ / "locations_Planet_Ark & Calypso.json"));

    // Slashes in the argument become %2F in the request and "_" in the file name. The name stays
    // one path segment, and the file lands directly in the cache folder.
    client->get_usage("../../etc/passwd");
    EXPECT_EQ(fake_.requests().back().target, "/pub/usage/..%2F..%2Fetc%2Fpasswd");
    EXPECT_TRUE(fs::exists(cache_ / "usage_.._.._etc_passwd.json"));

    // The fixture key joins the item id and the armor set flag. The flag defaults to false, so 103
    // is found under "103,0".
    EXPECT_EQ(*client->get_tiers(103), fake_.fixture("pub/tiers")["103,0"]);
    EXPECT_EQ(fake_.requests().back().target, "/pub/tiers?ItemId=103&IsArmorSet=0");
    client->get_tiers(44, true);
    EXPECT_EQ(fake_.requests().back().target, "/pub/tiers?ItemId=44&IsArmorSet=1");
    EXPECT_TRUE(fs::exists(cache_ / "tiers_ItemId_44&IsArmorSet_1.json"));

    EXPECT_EQ(*client->get_mob_loots("Atrox"), fake_.fixture("pub/mobloots")["Atrox"]);
    EXPECT_EQ(fake_.requests().back().target, "/pub/mobloots?Mob=Atrox");

    EXPECT_TRUE(client->get_skill_ranks()->is_object());
    EXPECT_EQ(fake_.requests().back().target, "/pub/enumerations/Skill%20Ranks");
    // This endpoint is already encoded where it is defined, so "%20" shows up in the file name
    // too, unlike the arguments above.
    EXPECT_TRUE(fs::exists(cache_ / "enumerations_Skill%20Ranks.json"));
    EXPECT_EQ(fetch_failures(), 0u);
}

TEST_F(DataClientTest, TrailingSlashOfTheBaseIsIgnored) {
    // The base is changed before the client is built. Joined as it stands, it would give
    // "/pub//weapons".
    config_.set_api_base_url(fake_.public_base() + "/");
    make_client()->get_weapons();
    EXPECT_EQ(fake_.requests().back().target, "/pub/weapons");
}

// Number kinds matter because 5.0 must come back as a float and 5 as an integer. A writer that
// shortened 5.0 to 5 would change the kind on the next read.
TEST_F(DataClientTest, CacheFilesArePureAsciiAndKeepNumberKinds) {
    make_client()->get_weapons();
    const std::string text = test::read_file(cache_ / "weapons.json");
    // The cast is needed where char is signed: bytes from 0x80 up would be negative there and pass
    // the comparison.
    EXPECT_TRUE(
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_NE(text.find(R"(\u00dcn\u00efcode Blade)"), std::string::npos) << text;

    clock_.advance(seconds(10));
    // The file is ten seconds old, so it is still fresh, and the unchanged request count confirms
    // that it was the source.
    const auto reread = make_client()->get_weapons();  // from the file
    EXPECT_EQ(request_count(), 1u);
    const auto& properties = (*reread)[0]["Properties"];
    EXPECT_TRUE(properties["Weight"].is_number_float());
    EXPECT_TRUE(properties["Damage"]["Cut"].is_number_integer());
    // The text also shows that keys keep their order: Weight, Damage, Class is not alphabetical.
    EXPECT_EQ(write_json(properties), R"({"Weight":5.0,"Damage":{"Cut":5},"Class":"Melee"})");
}

TEST_F(DataClientTest, UnwritableCacheStillAnswersFreshData) {
    // The client has to exist first, because its constructor creates the cache folder;
    // create_directory below makes only one level.
    auto client = make_client();
    // A folder in the way refuses the rename even to root; the mode refuses everyone else.
    fs::create_directory(cache_ / "weapons.json");
    ::chmod(cache_.c_str(), 0555);
    // Nothing is checked until the mode is restored, so the folder is writable again however the
    // checks turn out.
    const auto weapons = client->get_weapons();
    ::chmod(cache_.c_str(), 0755);
    EXPECT_EQ(*weapons, fake_.fixture("pub/weapons"));
    // A failed write is logged in its own words and does not count as a failed fetch. The data
    // also stays in memory, so the next call needs no request.
    EXPECT_EQ(fetch_failures(), 0u);
    EXPECT_TRUE(log_.find_containing("[Vardant.DataAPI] Failed to write cache file "));
    EXPECT_EQ(client->get_weapons(), weapons);
    EXPECT_EQ(request_count(), 1u);
}

TEST_F(DataClientTest, CacheFolderThatCannotBeMadeLeavesMemoryOnly) {
    // A path below a regular file cannot be created, whatever the user's rights.
    test::write_file(dir_.path() / "blocked", "a file where the folder should be");
    auto client = make_client(dir_.path() / "blocked" / "cache");
    EXPECT_EQ(log_.lines_starting("[Vardant.DataAPI] Cannot create cache folder ").size(), 1u);
    const auto weapons = client->get_weapons();
    EXPECT_EQ(*weapons, fake_.fixture("pub/weapons"));
    EXPECT_EQ(client->get_weapons(), weapons);
    client->invalidate_cache();
    EXPECT_EQ(request_count(), 1u);
    // The constructor's message is the only one: neither the fetch nor the invalidation complains
    // again about the folder.
    EXPECT_EQ(log_.lines_starting("[Vardant.DataAPI] ").size(), 1u);
}

TEST_F(DataClientTest, InvalidateAllRemovesOnlyTheClientsFiles) {
    // This client never requested the planted files, so it has to recognise them by name: an
    // endpoint, or an endpoint followed by its argument.
    plant("weapons.json", "[]", hours(100));
    plant("usage_Old Item.json", "{}", hours(100));
    plant("locations_Planet_Rocktropia.json", "[]", hours(100));
    plant("tiers_ItemId_1&IsArmorSet_0.json", "[]", hours(100));
    plant("loadouts.json", "[]", hours(100));
    plant("notes.json", "[]", hours(100));
    fs::create_directories(cache_ / "maps");
    test::write_file(cache_ / "maps" / "x.jpg", "jpeg");
    auto client = make_client();
    client->get_skills();
    client->invalidate_cache();
    std::set<std::string> left;
    // The listing does not descend into folders, so maps counts as one entry and its content is
    // checked separately.
    for (const auto& entry : fs::directory_iterator(cache_)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"loadouts.json", "notes.json", "maps"}));
    EXPECT_TRUE(fs::exists(cache_ / "maps" / "x.jpg"));
    client->get_skills();
    // The second request shows that the skills left memory as well as disk.
    EXPECT_EQ(request_count(), 2u);
}

TEST_F(DataClientTest, InvalidateOneEndpointDropsOnlyThatEntryAndFile) {
    auto client = make_client();
    client->get_weapons();
    client->get_skills();
    client->invalidate_cache("/weapons");
    EXPECT_FALSE(fs::exists(cache_ / "weapons.json"));
    EXPECT_TRUE(fs::exists(cache_ / "skills.json"));
    // The skills still come from memory, so the count stays at 2; only the weapons need a third
    // request.
    client->get_skills();
    EXPECT_EQ(request_count(), 2u);
    client->get_weapons();
    EXPECT_EQ(request_count(), 3u);
}

TEST_F(DataClientTest, SearchAnswersOnlyLists) {
    auto client = make_client();
    const auto hits = client->search("blade");
    EXPECT_EQ(fake_.requests().back().target, "/pub/search?query=blade&fuzzy=true");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["Name"], "Ünïcode Blade");

    // An object in place of a list gives an empty result without a log line, whereas the error
    // status below is logged together with the search text as typed.
    fake_.add_fault(Fault::reply("GET", "/pub/search", 200, {{"hits", 1}}));
    EXPECT_EQ(client->search("x"), vardant::Json::array());
    EXPECT_TRUE(log_.lines_starting("[Vardant.DataAPI] ").empty());

    fake_.add_fault(Fault::reply("GET", "/pub/search", 500, {{"error", "boom"}}));
    EXPECT_EQ(client->search("a b"), vardant::Json::array());
    EXPECT_TRUE(log_.contains("[Vardant.DataAPI] Search failed for 'a b': 500 Internal Server Error"));
    EXPECT_EQ(request_count(), 3u);  // never cached
}

TEST_F(DataClientTest, SearchAlsoFindsThePlanetKeyedLocations) {
    auto client = make_client();
    // The fixture groups locations by planet, so a match has to be found inside those groups. Case
    // is ignored and part of a name is enough.
    const auto hits = client->search("atlantis");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["Name"], "Port Atlantis");
    EXPECT_EQ(hits[0]["Type"], "Location");  // the record carries no type of its own
    EXPECT_EQ(hits[0]["Id"], 501);
    EXPECT_EQ(client->search("bridge camp").size(), 1u);
}

// Both kinds of failure give nullopt, but only a lost connection is logged; an error status such
// as the one for an unknown chain is not.
TEST_F(DataClientTest, MissionChainDetailIsUncachedAndQuietOnErrorStatus) {
    auto client = make_client();
    const auto chain = client->get_mission_chain_detail("Iron Challenge/Atrox");
    ASSERT_TRUE(chain);
    EXPECT_EQ((*chain)["Graph"]["edges"], vardant::Json::parse("[[1, 2]]"));
    EXPECT_EQ(fake_.requests().back().target, "/pub/missionchains/Iron%20Challenge%2FAtrox");

    EXPECT_EQ(client->get_mission_chain_detail("Unknown"), std::nullopt);
    EXPECT_TRUE(log_.lines_starting("[Vardant.DataAPI] ").empty());

    network_down("/pub/missionchains/*");
    // This chain was fetched successfully above, so getting nothing now shows that no copy was
    // kept.
    EXPECT_EQ(client->get_mission_chain_detail("Iron Challenge/Atrox"), std::nullopt);
    EXPECT_TRUE(
        log_.find_containing("[Vardant.DataAPI] Failed to fetch mission chain 'Iron Challenge/Atrox': "));
}

TEST_F(DataClientTest, GettersByNameReachTheirEndpoints) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"get_weapons", "/weapons"},
        {"get_amplifiers", "/weaponamplifiers"},
        {"get_scopes_and_sights", "/weaponvisionattachments"},
        {"get_absorbers", "/absorbers"},
        {"get_implants", "/mindforceimplants"},
        {"get_armor_sets", "/armorsets"},
        {"get_armors", "/armors"},
        {"get_armor_platings", "/armorplatings"},
        {"get_enhancers", "/enhancers"},
        {"get_clothing", "/clothings"},
        {"get_pets", "/pets"},
        {"get_medical_tools", "/medicaltools"},
        {"get_stimulants", "/stimulants"},
        {"get_effects", "/effects"},
        {"get_skills", "/skills"},
        {"get_skill_ranks", "/enumerations/Skill%20Ranks"},
        {"get_refining_recipes", "/refiningrecipes"},
        {"get_items", "/items"},
        {"get_materials", "/materials"},
        {"get_blueprints", "/blueprints"},
        {"get_vehicles", "/vehicles"},
        {"get_mobs", "/mobs"},
        {"get_professions", "/professions"},
        {"get_vendors", "/vendors"},
        {"get_missions", "/missions"},
        {"get_mission_chains", "/missionchains"},
        {"get_locations", "/locations"},
        {"get_planets", "/planets"},
        {"get_finder_amplifiers", "/finderamplifiers"},
        {"get_medical_chips", "/medicalchips"},
        {"get_refiners", "/refiners"},
        {"get_scanners", "/scanners"},
        {"get_finders", "/finders"},
        {"get_excavators", "/excavators"},
        {"get_teleportation_chips", "/teleportationchips"},
        {"get_effect_chips", "/effectchips"},
        {"get_misc_tools", "/misctools"},
        {"get_capsules", "/capsules"},
        {"get_furniture", "/furniture"},
        {"get_decorations", "/decorations"},
        {"get_storage_containers", "/storagecontainers"},
        {"get_signs", "/signs"},
        {"get_strongboxes", "/strongboxes"},
    };
    auto client = make_client();
    // The size check makes a getter without a row fail the test, so a new name needs a new row
    // here.
    ASSERT_EQ(DataClient::getter_names().size(), expected.size());
    for (const auto& [name, endpoint] : expected) {
        SCOPED_TRACE(name);
        const auto value = client->get_by_name(name);
        ASSERT_NE(value, nullptr);
        // The last request belongs to this getter only if its endpoint was not cached yet, so each
        // row needs an endpoint of its own.
        EXPECT_EQ(fake_.requests().back().target, "/pub" + endpoint);
        // The second call must return the same pointer, which means it was answered from the
        // cache.
        EXPECT_EQ(value, client->get_by_name(name));
    }
    EXPECT_EQ(fetch_failures(), 0u);
    // The service groups locations by planet; this getter joins the groups into one flat list.
    EXPECT_EQ(*client->get_by_name("get_locations"), vardant::Json::parse(R"([
        {"Id": 501, "Name": "Port Atlantis", "Properties": {"Type": "Outpost", "Coordinates":
         {"Longitude": 61000, "Latitude": 75000, "Altitude": 110}, "Description": "A city"}},
        {"Id": 601, "Name": "Bridge Camp", "Properties": {"Type": "Teleporter", "Coordinates":
         {"Longitude": 80100, "Latitude": 80200, "Altitude": 95}}}])"));
    // Getters that need an argument cannot be reached by name, and they give null just as an
    // unknown name does.
    EXPECT_EQ(client->get_by_name("get_locations_for_planet"), nullptr);
    EXPECT_EQ(client->get_by_name("get_weapon"), nullptr);
}

}  // namespace
}  // namespace vardant
