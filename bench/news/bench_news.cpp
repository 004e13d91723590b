// The dashboard's GUI-thread work (offscreen): the first fill and a refresh of
// 500 news rows, preparing and sanitising a 200 KB article, one global line,
// the re-render of 200 at three widths, one step of dragging the window's
// edge over 200 lines of either ticker, and formatting one trade line.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/notifications/rules_engine.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/article_html.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/trade_format.h"
#include "client/ui/pages/dashboard/trade_ticker.h"
#include "tests/support/ui/offscreen_application.h"

namespace vardant {
namespace {

// Called at the start of each benchmark that builds widgets, as these need a QApplication first.
// BM_FormatTradeMessage handles plain strings and does without it.
QApplication& application() {
    QApplication& app = test::offscreen_application();
    log::init(false);
    return app;
}

// Ids and titles follow first_id, while the source follows the position in the list. Id 2 is thus
// "vardant" in posts(500, 1), where it stands second, but "steam" in posts(500, 2), where it
// stands first.
Json posts(int count, int first_id) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(Json{{"id", first_id + i},
                            {"title", "Patch notes number " + std::to_string(first_id + i)},
                            {"summary", "What changed"},
                            {"date", "2023-12-31T22:30:00Z"},
                            {"source", i % 3 == 0 ? "steam" : "vardant"}});
    }
    return list;
}

void BM_FirstFillOf500Rows(benchmark::State& state) {
    application();
    const Json reply = posts(500, 1);
    for (auto _ : state) {
        // A new list in each pass means that no row can be reused. Its construction and
        // destruction fall inside the timed part too.
        ui::NewsList list;
        list.resize(800, 600);
        list.show_reply(reply, std::chrono::system_clock::now());
        // Events posted by the fill are handled here, on the clock, so work put off to the event
        // loop is counted as well.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FirstFillOf500Rows)->Unit(benchmark::kMillisecond);

void BM_RefreshOf500RowsWithReuse(benchmark::State& state) {
    application();
    ui::NewsList list;
    list.resize(800, 600);
    // Starts with ids 1 to 500, so the first timed reply, ids 2 to 501, already differs from what
    // is shown.
    list.show_reply(posts(500, 1), std::chrono::system_clock::now());
    // The two replies share the 499 ids from 2 to 500. Each turn drops one post at one end and
    // brings one in at the other, and both replies are built before the timing starts.
    const Json replies[] = {posts(500, 2), posts(500, 1)};
    int turn = 0;
    for (auto _ : state) {
        list.show_reply(replies[turn++ % 2], std::chrono::system_clock::now());
    }
}
BENCHMARK(BM_RefreshOf500RowsWithReuse)->Unit(benchmark::kMillisecond);

std::string article_of(size_t bytes) {
    std::string html;
    int i = 0;
    // Whole sections are appended until the size is reached, so the result is never cut inside a
    // tag and may exceed `bytes` by up to one section.
    while (html.size() < bytes) {
        html += "<h2>Section " + std::to_string(i) +
                "</h2><p>Some <b>bold</b> text &amp; a <a href=\"/items/x\">link</a>"
                " with more words to fill the line.</p><img src=\"/api/img/news/" +
                std::to_string(i) + "\">";
        // Sections 0, 20, 40 and so on also carry an embedded video; with any size above zero
        // there is at least one.
        if (i % 20 == 0) {
            html +=
                "<div class=\"video-embed-wrapper\"><iframe width=\"560\" "
                "src=\"https://www.youtube.com/embed/v" +
                std::to_string(i) + "?rel=0\"></iframe></div>";
        }
        ++i;
    }
    return html;
}

void BM_PrepareAndSanitise200KbArticle(benchmark::State& state) {
    application();
    const ui::ArticleHtml rewrite;
    const ui::RichTextPolicy policy =
        ui::article_rich_text_policy("https://site.test", "https://i.ytimg.com");
    // 200 * 1024 asks for at least 204800 bytes. The article is built once and is const, so each
    // pass starts from the same input.
    const std::string html = article_of(200 * 1024);
    for (auto _ : state) {
        // Both stages are timed together: the rewriting first, then the sanitising of its result,
        // with the conversion to QString in between.
        const std::string prepared = rewrite.prepare_html_for_textbrowser(html, "https://site.test", "5");
        benchmark::DoNotOptimize(ui::sanitized_rich_text(QString::fromStdString(prepared), policy));
    }
}
BENCHMARK(BM_PrepareAndSanitise200KbArticle)->Unit(benchmark::kMillisecond);

notifications::GlobalFacts global(int i) {
    // The values are matched by position, so they must keep to the order GlobalFacts expects.
    // global(0) has the value 50.0 and the sixth value true; global(3) has 53.0 and false.
    return {"kill",
            "Player Number " + std::to_string(i),
            "Atrox Young Target " + std::to_string(i),
            50.0 + i,
            "PED",
            i % 7 == 0,
            false};
}

void BM_RenderOneGlobalLine(benchmark::State& state) {
    application();
    ui::GlobalsTicker ticker;
    ticker.resize(600, 300);
    ticker.show();
    int i = 0;
    // `i` grows with each pass, so every line has a new player, target and value. Building the
    // facts is part of the timed work.
    for (auto _ : state) ticker.add_global(global(i++));
}
BENCHMARK(BM_RenderOneGlobalLine)->Unit(benchmark::kMicrosecond);

void BM_Rerender200LinesAtThreeWidths(benchmark::State& state) {
    application();
    ui::GlobalsTicker ticker;
    ticker.show();
    for (int i = 0; i < 200; ++i) ticker.add_global(global(i));
    for (auto _ : state) {
        // One pass covers all three widths, so the reported time is that of three re-renders, not
        // one.
        for (const int width : {400, 700, 1000}) {
            ticker.resize(width, 300);
            // Called directly because resizing alone puts the re-render off, as the next benchmark
            // shows.
            ticker.rerender();
        }
    }
}
BENCHMARK(BM_Rerender200LinesAtThreeWidths)->Unit(benchmark::kMillisecond);

// What the log costs at each resize while the window's edge is dragged; the
// re-render waits until the dragging stops.
void BM_DragStepOver200Lines(benchmark::State& state) {
    application();
    ui::GlobalsTicker ticker;
    ticker.resize(700, 300);
    ticker.show();
    for (int i = 0; i < 200; ++i) ticker.add_global(global(i));
    // Brings the lines to the starting width before the timing begins.
    ticker.rerender();
    int step = 0;
    // The width alternates between 704 and 700, because Qt ignores a resize to the size a widget
    // already has. The event loop does not run between steps, so work left to a timer stays out of
    // the figure.
    for (auto _ : state) ticker.resize(700 + (++step % 2) * 4, 300);
}
BENCHMARK(BM_DragStepOver200Lines)->Unit(benchmark::kMillisecond);

// The same for the trade ticker, 200 lines of links that wrap.
void BM_TradeDragStepOver200Lines(benchmark::State& state) {
    application();
    // Declared before the ticker that is built from it, so it is destroyed after it.
    platform::RecordingUrlOpener opener;
    ui::TradeTicker ticker(opener, 1500);
    ticker.resize(700, 300);
    ticker.show();
    // The lookup knows one of the two items named in each line below. Every line thus holds a
    // known item, an unknown one and a waypoint.
    const ui::ItemLookup items{{"Calder BLP Carbine (L)", "Weapon"}};
    for (int i = 0; i < 200; ++i) {
        ticker.add_line("#calypso trade", "Trader" + std::to_string(i),
                        "WTS [Calder BLP Carbine (L)] and [Some Item (L)] 105%, meet at "
                        "[Calypso, 61234, 75432, 110, Waypoint]",
                        "https://site.test", items);
    }
    int step = 0;
    // Alternates between 704 and 700, as above, so that each step is a real change of size.
    for (auto _ : state) ticker.resize(700 + (++step % 2) * 4, 300);
}
BENCHMARK(BM_TradeDragStepOver200Lines)->Unit(benchmark::kMillisecond);

void BM_FormatTradeMessage(benchmark::State& state) {
    // 20000 entries make the cost of finding an item show up in the figure. Items 0 to 9 are among
    // them, so each item named in the message can be found.
    ui::ItemLookup items;
    for (int i = 0; i < 20000; ++i)
        items.emplace("Item " + std::to_string(i) + " (L)", i % 2 ? "Weapon" : "Material");
    std::string message;
    for (int i = 0; i < 10; ++i) {
        // The sixth part is a waypoint in place of an item, so both kinds of bracketed text occur:
        // nine items and one waypoint.
        message += i == 5 ? "WTB [Calypso, 61234, 75432, 110, Waypoint] "
                          : "WTS [Item " + std::to_string(i) + " (L)] ";
        message += "cheap today only, ";
    }
    // The ten parts come to 376 characters, so this pads the message with 124 dots to exactly 500.
    message.resize(500, '.');
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::format_trade_message(message, "https://site.test", items));
}
BENCHMARK(BM_FormatTradeMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vardant
