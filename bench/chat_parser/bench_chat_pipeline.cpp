// The text steps of the chat pipeline per line, on the generator's mix:
// parsing, classification with the handlers (rows discarded), both together,
// and HTML decoding.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/chat_parser/chat_log_generator.h"
#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/chat_parser/html_unescape.h"
#include "client/chat_parser/line_parser.h"
#include "client/chat_parser/message_classifier.h"
#include "client/core/event_bus.h"

using namespace vardant::chat;

namespace {

using vardant::chat::ParsedLine;

// About 2 MB of generated text, cut into lines without their line ends. The fixed seed gives the
// benchmarks the same input on each call.
std::vector<std::string> sample_lines() {
    vardant::bench::ChatLogGenerator generator(7);
    std::string text;
    while (text.size() < 2'000'000) generator.append_next(text);
    std::vector<std::string> lines;
    size_t start = 0;
    // The step moves start past the newline first and then searches from there; the order matters.
    // The generator ends each line with a newline, so nothing is left over after the last one.
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Accepts each kind of row and drops it, so the figures hold the text work and the events but no
// database time.
class DiscardingStore : public vardant::chat::ChatRowStore {
public:
    void insert_skill_gain(const vardant::chat::SkillGainEvent&) override {}
    void insert_combat_event(const vardant::chat::CombatEvent&) override {}
    void insert_loot_group(const vardant::chat::LootGroup&) override {}
    void insert_enhancer_break(const vardant::chat::EnhancerBreakEvent&) override {}
    void insert_tier_increase(const vardant::chat::TierIncreaseEvent&) override {}
    void insert_global(const vardant::chat::GlobalEvent&) override {}
    void insert_trade_message(const vardant::chat::TradeChatMessage&) override {}
};

// Walks through the sample and starts again at its end, so the average covers the whole mix and
// not one kind of line. The index serves as the line number.
void BM_LineParserParse(benchmark::State& state) {
    const auto lines = sample_lines();
    const vardant::chat::LineParser parser;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.parse(lines[i], static_cast<int64_t>(i)));
        // A compare and reset in place of a remainder keeps the loop's own cost small.
        if (++i == lines.size()) i = 0;
    }
    // One item is one line, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineParserParse);

// Signed in and live, so every handler publishes and stores.
void BM_ClassifyAndHandle(benchmark::State& state) {
    const vardant::chat::LineParser parser;
    std::vector<ParsedLine> parsed;
    for (const auto& line : sample_lines()) {
        // Parsing is done ahead of the timed loop, and lines the parser does not accept are left
        // out, so each iteration classifies a real message.
        if (auto p = parser.parse(line, 0)) parsed.push_back(std::move(*p));
    }
    vardant::EventBus bus;
    DiscardingStore store;
    vardant::chat::MessageClassifier classifier(bus, store, /*authenticated=*/true);
    size_t i = 0;
    for (auto _ : state) {
        classifier.classify_and_handle(parsed[i]);
        if (++i == parsed.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyAndHandle);

// Both steps on each line. A line that does not parse skips the handlers but still counts as an
// item, as it would cost time in a real log.
void BM_ParseClassifyHandle(benchmark::State& state) {
    const auto lines = sample_lines();
    const vardant::chat::LineParser parser;
    vardant::EventBus bus;
    DiscardingStore store;
    vardant::chat::MessageClassifier classifier(bus, store, /*authenticated=*/true);
    size_t i = 0;
    for (auto _ : state) {
        if (auto parsed = parser.parse(lines[i], static_cast<int64_t>(i)))
            classifier.classify_and_handle(*parsed);
        if (++i == lines.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseClassifyHandle);

void BM_HtmlUnescapeThreeReferences(benchmark::State& state) {
    // Holds exactly three references, two around the word cheap and one ampersand, among plain
    // text that has to be copied through.
    const std::string message = "WTS [Shrapnel] &amp; Animal Oil &lt;cheap&gt; 101% pm me";
    for (auto _ : state) benchmark::DoNotOptimize(vardant::chat::html_unescape(message));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HtmlUnescapeThreeReferences);

}  // namespace
