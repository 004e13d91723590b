// The uploader: one global as the chat thread hands it over (item, identity,
// occurrence, append), the trade filter, and a re-buffer of 100 000 rows.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "bench/api/allocation_counter.h"
#include "bench/db/bench_db_data.h"
#include "client/api/access_token_source.h"
#include "client/api/vardant_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/ingestion/ingestion_events.h"
#include "client/ingestion/upload_buffers.h"
#include "client/ingestion/upload_items.h"
#include "client/ingestion/uploader.h"
#include "tests/support/scoped_home.h"

using namespace vardant::chat;

using namespace vardant::ingestion;
using namespace vardant::api;

namespace {

using namespace vardant;

// Times three parts of the upload path: buffering a single global, filtering trade messages, and
// queueing a large staged backlog again. The first two call the ingestion functions directly on
// one thread. The last runs a real IngestionUploader on an event bus, publishes the event that
// ends a reparse and waits for a status with the full count. SignedOut gives its client no access
// token, and the wait relies on the rows remaining queued.
class SignedOut : public AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

// Builds a predictable event from its index. Timestamps are one second apart and so differ for
// each index, while players repeat after 1000 and values after 7. Index 1003 gives "Player 3" and
// 57.0.
vardant::chat::GlobalEvent global(int64_t index) {
    vardant::chat::GlobalEvent event;
    event.timestamp = ChatTime::from_seconds(1'700'000'000 + index);
    event.player_name = "Player " + std::to_string(index % 1000);
    event.target_name = "Gloomback Young";
    event.value = 55.0 + static_cast<double>(index % 7);
    event.value_unit = "PED";
    event.location = "Amber Ridge";
    return event;
}

// What the uploader does with each "global" on the watcher's thread: the
// checked item, its identity, its occurrence number and the append. The
// buffer is emptied now and then, as flushes do.
void BM_UploaderGlobalEvent(benchmark::State& state) {
    UploadBuffers buffers;
    int64_t index = 0;
    for (auto _ : state) {
        const vardant::chat::GlobalEvent event = global(index++);
        AdmittedGlobal admitted = admit_global(event);
        // The identity must be computed while the item is still whole, since the next statement
        // moves the item into the buffer. Both steps need global() to produce events that
        // admit_global accepts.
        std::string identity = global_identity(*admitted.item);
        benchmark::DoNotOptimize(
            buffers.add_global({std::move(*admitted.item), std::move(identity), event.timestamp}));
        // `index` has already been advanced, so the buffer is emptied after every 500th event and
        // never grows past that. Pausing so rarely keeps the cost of the timer calls low.
        if (index % 500 == 0) {
            state.PauseTiming();
            buffers.take_all(UploadKind::global);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UploaderGlobalEvent)->Unit(benchmark::kMicrosecond);

void BM_TradeFilter(benchmark::State& state) {
    // The samples mix trade words with bracketed items, plain chat, a bracketed position, and near
    // misses such as a double space and a word with an extra letter.
    const std::vector<std::string> messages = {
        "WTS [Item A] and [Item B] pm offers",
        "hello everyone, anyone going to the north east hunting grounds tonight?",
        "meet me at [Calypso, 61234, 75432, 100, Waypoint]",
        "LF looking  for [x] sellingx",
    };
    size_t passed = 0;
    size_t index = 0;
    for (auto _ : state) passed += passes_trade_filter(messages[index++ % messages.size()]) ? 1 : 0;
    // Using the sum keeps the compiler from dropping the filter calls as dead code.
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TradeFilter)->Unit(benchmark::kMicrosecond);

// The re-buffer after a catch-up with 100 000 staged globals: from the event
// to the status that reports them queued. Peak heap bytes as a counter.
void BM_Rebuffer100k(benchmark::State& state) {
    const test::ScopedHome home;
    const auto path = home.path() / "staged.db";
    // Opening and closing once lets Database set up the file before the rows are added to it by
    // path. It is then opened again for the uploader.
    Database(path).close();
    bench::add_staged_globals(path, 100'000);
    Database db(path);
    AppConfig config;
    SignedOut tokens;
    EventBus bus;
    IngestionUploader uploader(bus, std::make_shared<VardantClient>(config, tokens), config, &db);
    std::mutex mutex;
    std::condition_variable queued;
    size_t pending = 0;
    // Declared after the mutex, condition and counter that its handler uses, so it is destroyed
    // before them.
    Subscription status(bus, ingestion_status_event, [&](const IngestionStatus& status) {
        std::lock_guard lock(mutex);
        pending = status.pending;
        queued.notify_all();
    });
    uint64_t peak = 0;
    for (auto _ : state) {
        bench::reset_peak();
        const uint64_t before = bench::allocation_stats().live_bytes;
        {
            // Without this reset, the 100,000 left by the previous pass would end the wait at
            // once. The lock is released before publishing because the handler takes the same
            // mutex.
            std::lock_guard lock(mutex);
            pending = 0;
        }
        bus.publish(reparse_complete_event);
        std::unique_lock lock(mutex);
        // The condition also holds if the status arrived before the wait began, and statuses with
        // a smaller count do not end it.
        queued.wait(lock, [&] { return pending == 100'000; });
        // Subtracting the bytes live at the start leaves the growth of this pass: 40 MB live and a
        // peak of 100 MB count as 60. The largest of the passes is kept.
        peak = std::max(peak, bench::allocation_stats().peak_bytes - before);
    }
    // Divides by 1,048,576, so 52,428,800 bytes are reported as 50.
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_Rebuffer100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
