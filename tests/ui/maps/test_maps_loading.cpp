// Planet loading and the planet image cache against the in-process fake:
// the merge, the cache's hits, failures, size limit and concurrent writers,
// the planet list's failures and the hand-over to a receiver.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImageWriter>
#include <QObject>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "client/api/data_client.h"
#include "client/api/http_client.h"
#include "client/api/http_types.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/pages/maps/planet_loader.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/maps/planet_pictures.h"

namespace vardant::test {
namespace {

using ui::maps::PlanetLoader;
using ui::maps::SharedRecords;

// The tests drive the record merge directly, and the loader and image cache through the
// MapsLoadingTest fixture, which joins them to a fake service and one temporary cache folder. A
// typical test sets a fault or writes a file into the folder, then calls load(), which joins the
// worker before it runs the queued callbacks on the test's own thread. What comes back is either a
// Delivery or a text in failure_. The tests then compare that result with the requests the fake
// recorded, the captured log lines and the names left in the folder.
std::vector<int64_t> ids_of(const Json& list) {
    std::vector<int64_t> ids;
    for (const Json& record : list) ids.push_back(record["Id"].get<int64_t>());
    return ids;
}

// Builds the least a merge case needs. Without a shape the Shape key is absent rather than null,
// so rec(8) has Id and Type and nothing else.
Json rec(int64_t id, const char* shape = nullptr) {
    Json record = {{"Id", id}, {"Properties", {{"Type", "LandArea"}}}};
    if (shape != nullptr) record["Properties"]["Shape"] = shape;
    return record;
}

// A twin is a location whose id is 200000 plus an area's id: with location 200007 and area 7, the
// first case drops the location and leaves {1, 7}. The table also fixes the order of the result,
// since a replaced record keeps its old place and a new one goes to the end.
TEST(MapsMerge, OrderReplacementAndShapelessTwins) {
    struct Case {
        const char* what;
        Json locations, areas, spawns;
        // Compared element by element, so a right record in a wrong place fails too.
        std::vector<int64_t> ids;
        // Where the record with id 7 came from, when it matters.
        const char* seven_from;
    };
    // Area and spawn share id 7, so the ids alone cannot show which one won. The extra "from" key
    // travels through the merge and tells them apart.
    Json area7 = rec(7, "Circle");
    area7["from"] = "area";
    Json spawn7 = rec(7, "Polygon");
    spawn7["from"] = "spawn";
    const std::vector<Case> cases{
        {"a shapeless twin goes, one with a shape stays",
         {rec(1), rec(200007)},
         {rec(7, "Circle")},
         Json::array(),
         {1, 7},
         nullptr},
        {"a twin with an empty or null shape goes too",
         {rec(200007, ""), rec(200008)},
         {rec(7, "Circle"), rec(8, "Circle")},
         Json::array(),
         {7, 8},
         nullptr},
        {"a twin with a shape stays",
         {rec(200007, "Rectangle")},
         {rec(7, "Circle")},
         Json::array(),
         {200007, 7},
         nullptr},
        {"an area takes its location's place; a spawn then takes the area's",
         {rec(1), rec(7), rec(2)},
         {area7},
         {spawn7},
         {1, 7, 2},
         "spawn"},
        {"only records present when the area merges can go",
         Json::array(),
         {rec(7, "Circle"), rec(200007)},
         {rec(200008)},
         {7, 200007, 200008},
         nullptr},
        {"a spawn twin stays", Json::array(), {rec(8, "Circle")}, {rec(200008)}, {8, 200008}, nullptr},
        {"a later location replaces an earlier one in place",
         {rec(3), rec(4), rec(3, "Circle")},
         Json::array(),
         Json::array(),
         {3, 4},
         nullptr},
    };
    for (const Case& c : cases) {
        const Json merged = ui::maps::merge_planet_records(c.locations, c.areas, c.spawns);
        EXPECT_EQ(ids_of(merged), c.ids) << c.what;
        if (c.seven_from != nullptr) {
            for (const Json& record : merged) {
                // A merged list without id 7 has already failed the comparison of ids above.
                if (record["Id"] == 7) {
                    EXPECT_EQ(record["from"], c.seven_from) << c.what;
                }
            }
        }
    }
}

// A loader on the in-process fake serving the maps fixtures.
class MapsLoadingTest : public ::testing::Test {
protected:
    // The fake is running and its two addresses are in config_ before the data client is built
    // from that config. The image cache comes last because it needs folder_, which is derived from
    // the client's cache directory.
    MapsLoadingTest() : fake_(FakeServiceOptions()) {
        log::init(true);
        fake_.start();
        config_.set_vardant_base_url(fake_.site_base());
        config_.set_api_base_url(fake_.public_base());
        api::DataClientOptions options;
        options.cache_dir = cache_.path();
        data_client_ = std::make_shared<api::DataClient>(config_, options);
        folder_ = data_client_->cache_dir() / ui::IMAGE_CACHE_DIR;
        // Tests write pictures here before any load, and folder_names() would throw on a missing
        // directory when it checks that nothing was stored.
        std::filesystem::create_directories(folder_);
        images_ = make_cache();
    }
    // The client is closed while the fake is still up. Only then does the fake stop, and the
    // members are destroyed after both.
    ~MapsLoadingTest() override {
        data_client_->close();
        fake_.stop();
    }

    // Inside the class this name means the function, not the fake's type of the same name, hence
    // the qualified return type. It is static and reads no member, so the constructor can call it
    // while fake_ is still being made.
    static fake::FakeServiceOptions FakeServiceOptions() {
        fake::FakeServiceOptions options;
        options.fixtures_dir = fixture_path("maps/service");
        return options;
    }
    // Each call gives a separate cache object over the same folder_, so a test can put a different
    // size limit on the same files.
    std::shared_ptr<ui::PlanetImageCache> make_cache(
        int64_t max_bytes = ui::PlanetImageCache::DEFAULT_MAX_BYTES) {
        // The lambda keeps `this` and reads config_ when it is called, not when the cache is made.
        // A cache must therefore not outlive the fixture.
        return std::make_shared<ui::PlanetImageCache>(
            folder_, [this] { return site_base_url(config_); }, ui::PlanetImageCache::DEFAULT_TIMEOUT,
            max_bytes);
    }
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, and callers compare the result with a fixed
        // vector.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Holds copies of what the callback got, so a test can look at them after the callback and the
    // loader's worker are done.
    struct Delivery {
        QString slug;
        Json planet;
        QImage image;
        SharedRecords locations;
    };
    // Loads and waits for the worker's end, then for the queued hand-over;
    // a load that failed leaves its line in failure_.
    std::optional<Delivery> load(PlanetLoader& loader, const std::string& slug) {
        // Lives on this thread until load() returns, so the queued callbacks run here and still
        // find their receiver.
        QObject receiver;
        std::optional<Delivery> delivered;
        // Clears what an earlier load left, so failure_ speaks of this load alone.
        failure_.reset();
        // Both callbacks capture locals by reference. That holds because they run in
        // processEvents() below, before this function returns.
        ThreadHandle thread = loader.fetch_planet_data(
            slug, &receiver,
            [&](const QString& s, const Json& planet, const QImage& image, SharedRecords list) {
                delivered = Delivery{s, planet, image, list};
            },
            [&](const QString& s, const QString& message) {
                EXPECT_EQ(s.toStdString(), slug);
                failure_ = message.toStdString();
            });
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(thread.join_for(std::chrono::seconds(20)));
        // After the join the worker has queued its hand-over, so one pass of the event loop
        // delivers it. Before the join this pass could run too early and find nothing.
        QCoreApplication::processEvents();
        // The two flags must differ: both set would mean two endings, and neither set would mean
        // the load ended in silence.
        EXPECT_NE(delivered.has_value(), failure_.has_value()) << "a load ends one way";
        return delivered;
    }

    // Members are destroyed from the bottom up: images_ goes before config_, which its lambda
    // reads, and the temporary folders and the home go last.
    ScopedHome home_{"vardant-maps"};
    TempDir cache_{"vardant-maps-cache"};
    fake::FakeService fake_;
    AppConfig config_;
    LogCapture log_;
    std::shared_ptr<api::DataClient> data_client_;
    std::filesystem::path folder_;
    std::shared_ptr<ui::PlanetImageCache> images_;
    std::optional<std::string> failure_;
};

TEST_F(MapsLoadingTest, LoadsMergesAnnotatesAndCaches) {
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage");
    const auto first = load(loader, "calypso");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->slug, "calypso");
    EXPECT_EQ(first->planet["Name"], "Calypso");
    EXPECT_EQ(first->image.size(), QSize(512, 512));
    ASSERT_EQ(first->locations->size(), 20u);  // the shapeless twin of area 2001 is gone
    for (const Json& record : *first->locations) {
        // The twin's id is 200000 + 2001 = 202001.
        EXPECT_NE(record["Id"], 202001);
        if (record["Id"] == 3001) {
            EXPECT_EQ(record["_mob_display_name"], "Atrox, Daikiba");
            EXPECT_EQ(record["_mob_difficulty"], Json::array({1, "Low"}));  // mean exactly 15
        }
    }
    EXPECT_TRUE(std::filesystem::exists(folder_ / "calypso.jpg"));
    // One request for the first load sets the base for the second half, where the same slug must
    // cause none.
    EXPECT_EQ(fake_.requests_to("GET", "/calypso.jpg").size(), 1u);

    // A cached picture is never fetched again.
    fake_.clear_requests();
    ASSERT_TRUE(load(loader, "calypso"));
    EXPECT_TRUE(fake_.requests_to("GET", "/calypso.jpg").empty());
}

TEST_F(MapsLoadingTest, FailedDownloadLogsAndHandsNothingOver) {
    // The fault is in place before the load, so the first request for the picture already meets
    // it.
    fake_.add_fault(fake::Fault::reply_text("GET", "/calypso.jpg", 404, "gone"));
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage");
    EXPECT_FALSE(load(loader, "calypso"));
    EXPECT_EQ(failure_, "Failed to load map: 404 Not Found");
    EXPECT_EQ(log_.lines_starting("[Vardant.MapsPage]"),
              std::vector<std::string>{"[Vardant.MapsPage] Failed to download map image " +
                                       fake_.site_base() + "/calypso.jpg: 404 Not Found"});
    // A failed download leaves neither a picture nor a partial file behind.
    EXPECT_EQ(folder_names(), std::vector<std::string>{});
    // The request carried no token: the fake answers 400 to a public route that gets one.
    const auto requests = fake_.requests_to("GET", "/calypso.jpg");
    // Exactly one request also shows that a 404 is not tried again, and it guards the index below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST_F(MapsLoadingTest, CorruptCacheFileIsDownloadedAgainAndReplaced) {
    // The name is the one the cache looks for, so the load finds the file, cannot decode it and
    // has to go to the service.
    write_file(folder_ / "calypso.jpg", "not a picture");
    const auto result = images_->load("calypso");
    ASSERT_TRUE(result.image);
    EXPECT_EQ(result.image->size(), QSize(512, 512));
    // Equal bytes mean the download is stored as it came, not encoded again from the decoded
    // image.
    EXPECT_EQ(read_file(folder_ / "calypso.jpg"), read_file(fixture_path("maps/service/maps/calypso.jpg")));
    EXPECT_EQ(fake_.requests_to("GET", "/calypso.jpg").size(), 1u);
}

// The page, the overlay and an item card showing one planet hold one decoded
// picture; once none holds it, it is let go, and a new file is decoded anew.
// The halvings are made by the load, on its thread, not by the canvas.
TEST_F(MapsLoadingTest, LoadsOfOneFileShareOnePictureWhileAViewHoldsIt) {
    ui::PlanetImageResult loaded;
    // The join comes before loaded is read, so the worker's write to it is complete and visible
    // here.
    std::thread([&] { loaded = images_->load("calypso"); }).join();
    std::optional<QImage> first = loaded.image;
    ASSERT_TRUE(first);
    ASSERT_TRUE(loaded.levels);
    const std::optional<QImage> second = images_->load("calypso").image;
    ASSERT_TRUE(second);
    // Copies of a QImage share their data and have the same cache key, while a second decode would
    // get a new one. Equal keys therefore prove one shared picture.
    EXPECT_EQ(second->cacheKey(), first->cacheKey()) << "the second view decoded a copy of its own";

    ui::MapCanvas page_canvas;
    ui::MapCanvas overlay_canvas;
    page_canvas.set_planet(Json::object(), *first, nullptr);
    overlay_canvas.set_planet(Json::object(), *second, nullptr);
    EXPECT_EQ(page_canvas.levels(), loaded.levels) << "the canvas made the halvings the load had made";
    EXPECT_EQ(page_canvas.levels(), overlay_canvas.levels()) << "each canvas made its own halvings";
    // Drops this result's own hold on the picture and the halvings, so that it does not keep them
    // alive for the checks below.
    loaded = {};

    // The key is a plain number and holds no picture, so it can be compared after first has let
    // go.
    const qint64 shown = first->cacheKey();
    first.reset();
    page_canvas.set_planet(Json::object(), QImage(), nullptr);
    EXPECT_EQ(images_->load("calypso").image->cacheKey(), shown) << "the overlay still shows it";

    // A file written since (a new download) is not taken for the picture shown.
    write_file(folder_ / "calypso.jpg", read_file(fixture_path("maps/service/maps/calypso.jpg")) + " ");
    // The added space makes the file one byte longer but still a readable picture, so a new key
    // can only come from decoding it again.
    EXPECT_NE(images_->load("calypso").image->cacheKey(), shown);
}

TEST_F(MapsLoadingTest, ConcurrentLoadsLeaveOneWholeFile) {
    // Five threads add to the count, hence the atomic. Each makes 4 loads, so 5 x 4 = 20 when
    // every load gives a picture.
    std::atomic<int> decoded = 0;
    std::vector<ThreadHandle> threads;
    for (int t = 0; t < 5; ++t) {
        threads.push_back(start_thread("maps-test-" + std::to_string(t), [&] {
            for (int i = 0; i < 4; ++i) {
                if (images_->load("calypso").image) ++decoded;
            }
        }));
    }
    for (auto& thread : threads) ASSERT_TRUE(thread.join_for(std::chrono::seconds(30)));
    EXPECT_EQ(decoded, 20);
    // Any other name here would be a temporary file that one of the writers left behind.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"calypso.jpg"});
    // Reads the file itself, since the loads above may have been answered with a picture already
    // in memory.
    EXPECT_TRUE(ui::decode_image_file(folder_ / "calypso.jpg"));
}

TEST_F(MapsLoadingTest, LimitsEmptySlugLargePictureAndSizeCap) {
    fake_.clear_requests();
    EXPECT_FALSE(images_->load("").image);
    EXPECT_TRUE(images_->load("").url.empty());
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage");
    EXPECT_FALSE(load(loader, ""));
    // The load may ask for other things, such as the planet list, so the check is limited to
    // picture paths.
    for (const auto& request : fake_.requests()) EXPECT_EQ(request.path.find(".jpg"), std::string::npos);
    EXPECT_EQ(folder_names(), std::vector<std::string>{});

    // Above Qt's default decoder limit of 128 MB (8192 x 8192 x 4 bytes = 256 MB).
    QImageWriter writer(QString::fromStdString((folder_ / "huge.jpg").string()), "jpg");
    ASSERT_TRUE(writer.write(paint_planet(QSize(8192, 8192), QColor(0x2a, 0x4d, 0x69))));
    // The file was put straight into the cache folder, so this load decodes it from disk and the
    // download limit plays no part.
    const auto huge = images_->load("huge");
    ASSERT_TRUE(huge.image);
    EXPECT_EQ(huge.image->size(), QSize(8192, 8192));
    // Removed so that the last check of the folder sees only what the capped download leaves.
    std::filesystem::remove(folder_ / "huge.jpg");

    // calypso.jpg is not in the folder at this point, so the cache must download it and meets the
    // 1024-byte limit.
    const auto capped = make_cache(1024)->load("calypso");
    EXPECT_FALSE(capped.image);
    EXPECT_EQ(capped.error, "image exceeds 1024 bytes");
    EXPECT_EQ(folder_names(), std::vector<std::string>{});
}

TEST_F(MapsLoadingTest, PlanetListFailures) {
    // A good reply with no planets in it, unlike the throwing source further down: the list was
    // fetched, but the slug is not in it.
    fake_.add_fault(fake::Fault::reply("GET", "/pub/planets", 200, Json::array()));
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage");
    EXPECT_FALSE(load(loader, "calypso"));
    EXPECT_TRUE(log_.contains("[Vardant.MapsPage] Planet not found for slug: calypso"));
    EXPECT_EQ(failure_, "Failed to load map: the planet is not in the planet list");

    ui::maps::PlanetSource throwing;
    // The return type is written out because a body that only throws would be deduced as void.
    throwing.planets = []() -> SharedRecords { throw std::runtime_error("service down"); };
    PlanetLoader failing(data_client_, images_, "mapoverlay", "MapOverlay", throwing);
    QObject receiver;
    // Tells a callback that has not run from one that ran with a null list; the two assertions
    // below check these in turn.
    std::optional<SharedRecords> planets;
    ThreadHandle thread = failing.fetch_planets(&receiver, [&](SharedRecords list) { planets = list; });
    // The wait runs the event loop, which delivers the queued list without a join first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return planets.has_value(); }, 10000));
    ASSERT_TRUE(*planets);
    EXPECT_TRUE((*planets)->empty());
    EXPECT_TRUE(log_.contains("[Vardant.MapOverlay] Failed to fetch planets: service down"));
    // The list failed: the load says so, without asking the list again.
    EXPECT_FALSE(load(failing, "calypso"));
    EXPECT_EQ(failure_, "Failed to load the planet list: service down");
    // A list that failed must not be reported as a list that lacks the planet.
    EXPECT_FALSE(log_.contains("[Vardant.MapOverlay] Planet not found for slug: calypso"));
}

// For each fault the test goes through the failure, the same failure again without a new request,
// and the recovery once the list has been fetched anew.
TEST_F(MapsLoadingTest, EachFaultOfThePlanetListEndsTheLoadWithItsFailure) {
    auto client = impatient_data_client(config_, cache_.path() / "faults");
    for (const auto& c : fake::page_fault_cases("GET", "/pub/planets")) {
        SCOPED_TRACE(c.name);
        fake_.clear_faults();
        fake_.release_delayed();
        // The previous round ended with a good list. Left in the client's cache, it would answer
        // this round and the new fault would never be met.
        client->invalidate_cache();
        fake_.add_fault(c.fault);
        fake_.clear_requests();
        // A loader remembers that its list failed, so each fault starts with a fresh one.
        PlanetLoader loader(client, images_, "maps", "MapsPage");
        EXPECT_FALSE(load(loader, "calypso"));
        ASSERT_TRUE(failure_);
        // rfind from position 0 that gives 0 means "starts with"; the message may go on after the
        // expected part.
        EXPECT_EQ(failure_->rfind("Failed to load the planet list: " + c.shown, 0), 0u) << *failure_;
        // Until the list is fetched again, another load reports the same at once.
        const size_t asked = fake_.requests_to("GET", "/pub/planets").size();
        // Another slug shows that the remembered failure belongs to the list, not to the planet
        // first asked for. The request count is compared with its earlier value because a fault
        // may have led to several tries.
        EXPECT_FALSE(load(loader, "arkadia"));
        EXPECT_EQ(failure_->rfind("Failed to load the planet list: ", 0), 0u);
        EXPECT_EQ(fake_.requests_to("GET", "/pub/planets").size(), asked);

        fake_.clear_faults();
        fake_.release_delayed();
        QObject receiver;
        std::optional<SharedRecords> planets;
        // Fetching the list anew on the same loader replaces the remembered failure, so the load
        // at the end of the round succeeds without a new loader.
        ThreadHandle again = loader.fetch_planets(&receiver, [&](SharedRecords list) { planets = list; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return planets.has_value(); }, 20000));
        EXPECT_FALSE((*planets)->empty());
        EXPECT_TRUE(load(loader, "calypso"));
    }
}

// Two of the four sources throw. The planet list and the areas still come from the fake, so the
// load must deliver rather than fail.
TEST_F(MapsLoadingTest, ThrowingListsCountAsEmptyAndTheOthersStillLoad) {
    ui::maps::PlanetSource source;
    source.planets = [this] { return data_client_->get_planets(); };
    source.locations = [](std::string_view) -> SharedRecords { throw std::runtime_error("no"); };
    source.areas = [this](std::string_view p) { return data_client_->get_areas_for_planet(p); };
    source.mob_spawns = [](std::string_view) -> SharedRecords { throw std::runtime_error("no"); };
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage", source);
    const auto delivered = load(loader, "calypso");
    ASSERT_TRUE(delivered);
    // Only the areas remain, 7 records, against 20 when all the lists load.
    EXPECT_EQ(delivered->locations->size(), 7u);
}

// Checks the fake itself. Other tests rely on it to refuse a picture request that carries a token,
// as the last row does with a path that gives 200 in the first.
TEST_F(MapsLoadingTest, FakeServesOnlyPlainJpegNamesWithoutToken) {
    api::HttpClient http;
    struct Case {
        std::string path;
        std::optional<std::string> authorization;
        int status;
    };
    const std::vector<Case> cases{
        {"/calypso.jpg", std::nullopt, 200},      {"/arkadia.jpg", std::nullopt, 200},
        {"/cyrene.jpg", std::nullopt, 404},       {"/calypso.png", std::nullopt, 404},
        {"/..%2Fplanets.jpg", std::nullopt, 404}, {"/.jpg", std::nullopt, 404},
        {"/calypso.jpg", "Bearer t", 400},
    };
    for (const Case& c : cases) {
        api::HttpRequest request;
        request.url = fake_.site_base() + c.path;
        if (c.authorization) request.headers.emplace_back("Authorization", *c.authorization);
        const auto result = http.send(request);
        // Fatal, since the lines below read the response.
        ASSERT_TRUE(result.has_response()) << c.path;
        EXPECT_EQ(result.response().status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(result.response().headers.get("Content-Type"), "image/jpeg");
        }
    }
}

TEST_F(MapsLoadingTest, DeletedReceiverGetsNothing) {
    PlanetLoader loader(data_client_, images_, "maps", "MapsPage");
    // On the heap, so that it can be destroyed between the worker's end and the event loop.
    auto receiver = std::make_unique<QObject>();
    bool called = false;
    ThreadHandle thread =
        loader.fetch_planet_data("calypso", receiver.get(), [&](auto&&...) { called = true; });
    // Joined first, so the hand-over is already queued when the receiver goes. Destroying the
    // receiver then has to cancel it, as Qt does for events queued to a deleted object.
    ASSERT_TRUE(thread.join_for(std::chrono::seconds(20)));
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "calypso.jpg"));  // the load itself ran to its end
}

}  // namespace
}  // namespace vardant::test
