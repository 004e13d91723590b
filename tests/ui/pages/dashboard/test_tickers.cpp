// The two tickers on the page: each global once whatever its source, the
// 200-line limit and re-rendering, live trade lines only after the catch-up,
// the start-up history, and the waypoint link.
#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QToolTip>

#include "client/chat_parser/chat_records.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/ticker_lines.h"
#include "client/ui/pages/dashboard/trade_ticker.h"
#include "client/ui/widgets/empty_state.h"
#include "tests/ui/pages/dashboard/dashboard_rig.h"

namespace vardant::test {
namespace {

// Player and value are what vary between calls; target and unit stay fixed. Tests that want
// distinct globals vary the name, and the test of two sources spells out these same fields as
// JSON, so a change to the defaults here must be made there too.
chat::GlobalEvent kill(const std::string& player, double value = 52.0) {
    chat::GlobalEvent event;
    event.global_type = chat::GlobalType::KILL;
    event.player_name = player;
    event.target_name = "Atrox Old";
    event.value = value;
    event.value_unit = "PED";
    return event;
}

// Looks at the root frame's direct children alone, so a table nested in a cell would not be
// counted. As a line is one table, the result can be compared with line_count().
int tables(const QTextDocument& document) {
    int count = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        count += qobject_cast<QTextTable*>(frame) ? 1 : 0;
    return count;
}

// Reads row 0 of the topmost table, which is the oldest line still shown. Column 1 holds the
// player name.
QString first_cell(const QTextDocument& document, int column) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            // The anchor goes to the cell's first position and the cursor then moves to its last
            // with the anchor kept, so the selection spans the whole cell and nothing beyond it.
            QTextCursor cursor = table->cellAt(0, column).firstCursorPosition();
            cursor.setPosition(table->cellAt(0, column).lastCursorPosition().position(),
                               QTextCursor::KeepAnchor);
            // Cells keep their blanks as no-break spaces.
            return cursor.selectedText().replace(QChar(0xA0), QLatin1Char(' '));
        }
    }
    // No table gives an empty string, which looks the same as an empty first cell; use tables() or
    // line_count() to tell them apart.
    return {};
}

// Every line's table, top first.
std::vector<QPointer<QTextFrame>> line_tables(const QTextDocument& document) {
    // QPointer turns null when its object is destroyed, so the list can outlive the frames. A raw
    // pointer could not show whether a re-render kept a table or built a new one.
    std::vector<QPointer<QTextFrame>> frames;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) frames.emplace_back(frame);
    return frames;
}

// True while none of `frames` was deleted.
bool all_kept(const std::vector<QPointer<QTextFrame>>& frames) {
    // An empty list counts as kept, so callers need lines in the log before they take the list.
    return std::all_of(frames.begin(), frames.end(),
                       [](const QPointer<QTextFrame>& f) { return !f.isNull(); });
}

// The ticker's lines at its width as one document set at once, in a log of
// the same size, scroll bar and scroll position.
std::unique_ptr<ui::GlobalsTicker> whole_render(const ui::GlobalsTicker& ticker) {
    // The lines come from kept(), the ticker's record of globals, and not from its document, so
    // errors left by editing the document in place cannot carry over into the log it is compared
    // with.
    auto log = std::make_unique<ui::GlobalsTicker>();
    // Its width stays as it is shown.
    log->setVerticalScrollBarPolicy(ticker.verticalScrollBar()->isVisible() ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
    log->resize(ticker.size());
    // Shown before the viewport is measured, because the names are shortened to that width and a
    // later change of it would make the two logs differ for no real reason.
    log->show();
    const QFontMetrics metrics(log->document()->defaultFont());
    const ui::TextWidth width = [&metrics](std::string_view text) {
        // A string_view need not end in a null byte, so the length is passed along.
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    std::string html;
    for (const auto& global : ticker.kept()) html += ui::global_line(global, log->viewport()->width(), width);
    log->setHtml(QString::fromStdString(html));
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
    return log;
}

// Where two documents first differ in text or in any format of their blocks,
// characters, frames and table cells; empty when they do not.
std::string first_difference(const QTextDocument& a, const QTextDocument& b) {
    // Equal counts also let the loop below test x alone: y cannot run out first.
    if (a.blockCount() != b.blockCount()) return "block count";
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        const std::string where = "block " + std::to_string(x.blockNumber()) + ": ";
        if (x.text() != y.text()) return where + "text";
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat()) return where + "format";
        // Character formats inside a block, such as a coloured part of a line, appear only as
        // ranges, so they are compared by start, length and format.
        const QList<QTextLayout::FormatRange> ranges = x.textFormats();
        const QList<QTextLayout::FormatRange> others = y.textFormats();
        if (ranges.size() != others.size()) return where + "format ranges";
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            if (ranges[i].start != others[i].start || ranges[i].length != others[i].length ||
                ranges[i].format != others[i].format) {
                return where + "format range " + std::to_string(i);
            }
        }
        // For a block inside a cell the current frame is the table, otherwise the root frame, so
        // this reaches table formats without a separate walk over the frames.
        const QTextFrame* frame = QTextCursor(x).currentFrame();
        const QTextFrame* other = QTextCursor(y).currentFrame();
        if (frame->frameFormat() != other->frameFormat()) return where + "frame";
        const auto* table = qobject_cast<const QTextTable*>(frame);
        const auto* other_table = qobject_cast<const QTextTable*>(other);
        // After this check either both are tables or neither is, which the use of other_table
        // below relies on.
        if ((table == nullptr) != (other_table == nullptr)) return where + "table";
        if (table != nullptr &&
            table->cellAt(x.position()).format() != other_table->cellAt(y.position()).format())
            return where + "cell";
    }
    // A last comparison for what the walk over blocks does not look at, such as differences in
    // table structure that reach the HTML.
    return a.toHtml() == b.toHtml() ? "" : "HTML";
}

// Lines that arrive one by one and names rewritten in their cells by a
// re-render must leave the log as setting all its lines at once would.
TEST(GlobalsTickerRerender, ArrivalsAndRenamesInPlaceMatchAWholeRender) {
    // The flags are taken as hof, then ath, but GlobalFacts holds them as ath, then hof; the
    // braces below swap them. Both are bool, so a mix-up would compile.
    const auto fact = [](std::string player, std::string target, std::string kind = "kill", bool hof = true,
                         bool ath = false, std::string unit = "PED") {
        return notifications::GlobalFacts{
            std::move(kind), std::move(player), std::move(target), 12.5, std::move(unit), ath, hof};
    };
    // in_place says whether a re-render is expected to keep the very same table objects. False
    // means at least one of them is replaced.
    struct Case {
        const char* what;
        std::vector<notifications::GlobalFacts> globals;
        bool in_place;
    };
    // All the cases start with "Player Number One Long", since the last check of the loop expects
    // an ellipsis in the top line's name at width 300. A new case needs a first name that is too
    // long there as well.
    const std::vector<Case> cases{
        {"names shortened at one width only",
         {fact("Player Number One Long", "Atrox Young Target Long"), fact("Short", "Atrox"),
          fact("<b>Tom & Jerry</b> Long", "\u00c4rger \u00dcber Alles Lang Lang"),
          fact("Ann", "A Very Long Target Name That Never Fits")},
         true},
        {"a run of blanks is left to a whole render",
         {fact("Player Number One Long", "Atrox"), fact("Two  Blanks In A Long Name", "Atrox")},
         false},
        {"an empty name beside renamed ones", {fact("Player Number One Long", ""), fact("", "Atrox")}, true},
        {"every label and badge",
         {fact("Player Number One Long", "Atrox", "deposit", false),
          fact("Crafter Of Long Names", "Rifle", "craft"),
          fact("Rare Finder Long Name", "Helmet", "rare_item", true, true),
          fact("Unknown Kind Long Name", "Atrox", "pvp", false, true),
          fact("Hunter With A Long Name", "Atrox", "kill", false, true),
          fact("Other Hunter With A Long Name", "Atrox", "kill", false, false)},
         true},
        {"values without a unit or with odd blanks",
         {fact("Player Number One Long", "Atrox", "kill", false, false, ""),
          fact("Player Number Two Long", "Atrox", "kill", false, false, " PED  x")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::GlobalsTicker ticker;
        ticker.resize(700, 300);
        ticker.show();
        // The documents are compared for structure and formats, the images for what is painted, so
        // a stale layout with correct contents still fails.
        const auto same_as_whole = [&ticker](const char* when) {
            auto whole = whole_render(ticker);
            EXPECT_EQ(first_difference(*ticker.document(), *whole->document()), "") << when;
            EXPECT_EQ(ticker.grab().toImage(), whole->grab().toImage()) << when;
        };
        for (const auto& global : c.globals) ticker.add_global(global);
        same_as_whole("arrived");
        // Selects everything so that the first pass below can show that rewriting names leaves no
        // selection behind.
        ticker.selectAll();
        // First 300, which shortens names, then back to 700, where text cut before must come back
        // in full.
        for (const int width : {300, 700}) {
            // Taken anew on each pass, because a whole render in the pass before has replaced the
            // tables and their pointers would be null already.
            const std::vector<QPointer<QTextFrame>> before = line_tables(*ticker.document());
            ticker.resize(width, 300);
            ticker.rerender();
            EXPECT_EQ(all_kept(before), c.in_place) << width;
            same_as_whole(width == 300 ? "narrower" : "wider");
            EXPECT_FALSE(ticker.textCursor().hasSelection());
        }
        // Adds a line to a document whose cells have been rewritten, to show that arrivals and
        // re-renders can be mixed in any order tried here.
        ticker.add_global(fact("Late Arrival With A Long Name", "Atrox"));
        same_as_whole("arrived after a re-render");
        ticker.resize(300, 300);
        ticker.rerender();
        same_as_whole("narrower again");
        EXPECT_EQ(ticker.line_count(), static_cast<int>(c.globals.size()) + 1);
        // Guards the test itself: without an ellipsis at this width no name was shortened and the
        // comparisons above would prove little.
        EXPECT_NE(first_cell(*ticker.document(), 1).indexOf(QChar(0x2026)), -1);
    }
}

// True once the log's lines are laid out at its width.
bool settled(QTextEdit& log) {
    // Compares the width the document is laid out at with the room the viewport has now. The wait
    // runs the event loop, so timers and posted events get their turn; it returns false if the
    // widths still differ at the deadline.
    return QTest::qWaitFor([&log] { return log.document()->pageSize().width() == log.viewport()->width(); },
                           kNewsDeadline);
}

// The i-th of a run of globals whose player names are too long for a narrow log.
notifications::GlobalFacts long_named_global(int i) {
    // The last two fields are ath and hof, so numbers 0, 3, 6 and so on are hof and none is ath.
    // The value 12.5 + i and the number in the name keep the globals distinct.
    return notifications::GlobalFacts{"kill",
                                      "Player With A Long Name " + std::to_string(i),
                                      "Atrox Young Target",
                                      12.5 + i,
                                      "PED",
                                      false,
                                      i % 3 == 0};
}

// Dragging the window's edge leaves the lines as they were laid out; once the
// width has settled they are laid out and shortened anew, as a whole render
// at that width would show them.
TEST(GlobalsTickerRerender, LinesFollowTheWidthOnceItSettles) {
    // Short enough to keep the test quick. The checks made during the drag do not depend on its
    // length, as they run without going back to the event loop.
    static constexpr auto kSettle = std::chrono::milliseconds(20);
    const auto shown = [](QSize size) {
        auto ticker = std::make_unique<ui::GlobalsTicker>(nullptr, kSettle);
        ticker->resize(size);
        ticker->show();
        return ticker;
    };
    const auto same_as_whole = [](ui::GlobalsTicker& ticker) {
        auto whole = whole_render(ticker);
        EXPECT_EQ(first_difference(*ticker.document(), *whole->document()), "");
        EXPECT_EQ(ticker.grab().toImage(), whole->grab().toImage());
    };
    {
        SCOPED_TRACE("dragged narrower, then wider");
        auto log = shown(QSize(700, 300));
        ui::GlobalsTicker& ticker = *log;
        for (int i = 0; i < 5; ++i) ticker.add_global(long_named_global(i));
        const qreal laid_out = ticker.document()->pageSize().width();
        // Lines added to a log that is already shown use its width at once; the delay concerns
        // later changes.
        EXPECT_EQ(laid_out, ticker.viewport()->width());
        // The resizes follow one another with no turn of the event loop between them, as in a
        // drag. The viewport shrinks from 700 to 300 while the page must stay at the width first
        // laid out.
        for (const int width : {650, 400, 300}) {
            ticker.resize(width, 300);
            EXPECT_EQ(ticker.document()->pageSize().width(), laid_out) << width;
        }
        ASSERT_TRUE(settled(ticker));
        same_as_whole(ticker);
        EXPECT_NE(ticker.toPlainText().indexOf(QChar(0x2026)), -1);
        // Wider than at the start, so names cut at 300 have to be rebuilt from the full ones and
        // not from the shortened text on show.
        ticker.resize(900, 300);
        ASSERT_TRUE(settled(ticker));
        same_as_whole(ticker);
    }
    {
        SCOPED_TRACE("the scroll bar comes as the log fills");
        // At 120 high the 30 lines below cannot all fit, which is what brings the scroll bar.
        auto log = shown(QSize(500, 120));
        ui::GlobalsTicker& ticker = *log;
        const int without_bar = ticker.viewport()->width();
        for (int i = 0; i < 30; ++i) ticker.add_global(long_named_global(i));
        ASSERT_TRUE(ticker.verticalScrollBar()->isVisible());
        // Makes sure the bar takes room from the viewport. With a bar laid over the text the width
        // would not change and the case would test nothing.
        ASSERT_LT(ticker.viewport()->width(), without_bar);
        ASSERT_TRUE(settled(ticker));
        same_as_whole(ticker);
    }
    {
        // As when the edge is dragged away and back before the width settles.
        SCOPED_TRACE("a re-render at the width the lines were laid out at keeps the reader's place");
        auto log = shown(QSize(500, 120));
        ui::GlobalsTicker& ticker = *log;
        for (int i = 0; i < 30; ++i) ticker.add_global(long_named_global(i));
        ASSERT_TRUE(settled(ticker));
        // The top is as far as possible from where new lines leave the log, so a re-render that
        // scrolls to the end would be noticed.
        ticker.verticalScrollBar()->setValue(0);
        QTextCursor line(ticker.document());
        // Keeping the anchor selects from the start of the document to the start of the next
        // block.
        line.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        ticker.setTextCursor(line);
        ticker.rerender();
        EXPECT_EQ(ticker.verticalScrollBar()->value(), 0);
        EXPECT_EQ(ticker.textCursor().selectedText(), line.selectedText());
        // The cursor `line` follows edits of the same document. If a re-render wiped the text,
        // both selections would be empty and the comparison above would still hold, so a selection
        // is asked for as well.
        EXPECT_TRUE(ticker.textCursor().hasSelection());
        // Documents only, no images: whole_render() scrolls to the bottom while this log stands at
        // the top.
        EXPECT_EQ(first_difference(*ticker.document(), *whole_render(ticker)->document()), "");
    }
    {
        SCOPED_TRACE("a new width that shortens no name keeps the reader's selection");
        auto log = shown(QSize(700, 300));
        ui::GlobalsTicker& ticker = *log;
        // "Ann" and "Atrox" fit at 700 and at 650, so no cell needs new text and the selection has
        // no reason to go.
        for (int i = 0; i < 3; ++i)
            ticker.add_global(
                notifications::GlobalFacts{"kill", "Ann", "Atrox", 12.5 + i, "PED", false, false});
        ticker.selectAll();
        const QString selected = ticker.textCursor().selectedText();
        ticker.resize(650, 300);
        ticker.rerender();
        // The page must take the new width even though no name changed; keeping the text is not a
        // reason to skip the layout.
        EXPECT_EQ(ticker.document()->pageSize().width(), ticker.viewport()->width());
        EXPECT_EQ(ticker.textCursor().selectedText(), selected);
        EXPECT_EQ(first_difference(*ticker.document(), *whole_render(ticker)->document()), "");
    }
    {
        SCOPED_TRACE("a log resized while hidden takes its width when shown");
        auto log = shown(QSize(700, 300));
        ui::GlobalsTicker& ticker = *log;
        ticker.add_global(long_named_global(0));
        ticker.hide();
        ticker.resize(400, 300);
        ticker.show();
        // Checked straight after show() without a wait, so the width has to be taken on showing
        // and not after the settle delay.
        EXPECT_EQ(ticker.document()->pageSize().width(), ticker.viewport()->width());
        same_as_whole(ticker);
    }
}

// A trade log of `size` with its own settle delay, shown, holding `count`
// lines, each with an item link and a waypoint.
std::unique_ptr<ui::TradeTicker> shown_trade_log(platform::UrlOpener& opener, QSize size,
                                                 std::chrono::milliseconds settle, int count) {
    auto log = std::make_unique<ui::TradeTicker>(opener, 1500, nullptr, settle);
    log->resize(size);
    log->show();
    // The number in the trader's name tells the lines apart, and the long message makes them wrap
    // in a narrow log.
    for (int i = 0; i < count; ++i) {
        log->add_line("#calypso trade", "Trader" + std::to_string(i),
                      "WTS [Some Item (L)] cheap, meet at [Calypso, 61234, 75432, 110, Waypoint]",
                      "https://site.test", {});
    }
    return log;
}

// The trade log's lines wrap: while the width changes they keep the width
// they were laid out at, and once it has settled they wrap as a log made at
// that width does, still showing the newest line.
TEST(TradeTickerWidth, LinesFollowTheWidthOnceItSettles) {
    static constexpr auto kSettle = std::chrono::milliseconds(20);
    platform::RecordingUrlOpener opener;
    const auto filled = [&opener](QSize size) { return shown_trade_log(opener, size, kSettle, 30); };
    // The scroll bar that came with the lines narrowed the log.
    auto log = filled(QSize(600, 200));
    // The lines must overflow at 200 high, or neither the narrowing by the bar nor the scroll
    // position below would be tested.
    ASSERT_TRUE(log->verticalScrollBar()->isVisible());
    ASSERT_TRUE(settled(*log));
    const qreal laid_out = log->document()->pageSize().width();
    // Despite its name this is the document's height, cut to a whole number, and not a count of
    // lines. The same text wrapped into more lines gives a greater height.
    const int lines_before = log->document()->documentLayout()->documentSize().height();
    for (const int width : {550, 400, 250}) {
        log->resize(width, 200);
        EXPECT_EQ(log->document()->pageSize().width(), laid_out) << width;
    }
    ASSERT_TRUE(settled(*log));
    // Narrower, the lines wrap more often, and the newest still shows.
    EXPECT_GT(log->document()->documentLayout()->documentSize().height(), lines_before);
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    // Built from the first log's final size, 250 by 200, so it never had another width to keep
    // traces of.
    auto whole = filled(log->size());
    ASSERT_TRUE(settled(*whole));
    // Both logs have to stand at the bottom, or the images would show different lines.
    whole->verticalScrollBar()->setValue(whole->verticalScrollBar()->maximum());
    EXPECT_EQ(log->grab().toImage(), whole->grab().toImage());
}

// The room a log's own scroll bar takes when it comes is not a drag of the
// window's edge: the lines take the narrower width without waiting for a
// width to settle (here, for far longer than the wait below).
TEST(TickerWidth, TheScrollBarThatComesWithTheLinesNeedsNoSettledWidth) {
    // settled() gives up at its own deadline, long before this delay ends. Success therefore means
    // the width was taken by a way that does not wait for the delay.
    static constexpr auto kNever = std::chrono::minutes(10);
    {
        SCOPED_TRACE("trade");
        platform::RecordingUrlOpener opener;
        auto log = shown_trade_log(opener, QSize(600, 200), kNever, 30);
        ASSERT_TRUE(log->verticalScrollBar()->isVisible());
        EXPECT_TRUE(settled(*log));
        EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    }
    {
        SCOPED_TRACE("globals");
        ui::GlobalsTicker ticker(nullptr, kNever);
        ticker.resize(500, 120);
        ticker.show();
        for (int i = 0; i < 30; ++i) ticker.add_global(long_named_global(i));
        ASSERT_TRUE(ticker.verticalScrollBar()->isVisible());
        EXPECT_TRUE(settled(ticker));
        EXPECT_EQ(first_difference(*ticker.document(), *whole_render(ticker)->document()), "");
    }
    {
        // The log's resize brings its bar in the same step: one drag step.
        SCOPED_TRACE("a bar that comes with a step of a drag waits with the drag");
        platform::RecordingUrlOpener opener;
        auto log = shown_trade_log(opener, QSize(600, 400), kNever, 6);
        // Six lines have to fit at 400 high; the bar may come only with the resize, or this would
        // repeat the cases above.
        ASSERT_FALSE(log->verticalScrollBar()->isVisible());
        const qreal laid_out = log->document()->pageSize().width();
        // Width and height change in one call: the lower height brings the bar and the smaller
        // width makes it a step of a drag.
        log->resize(430, 120);
        // A few turns of the event loop give posted work a chance to run, so a layout that was
        // merely put off for a moment would show up in the check below.
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        ASSERT_TRUE(log->verticalScrollBar()->isVisible());
        EXPECT_EQ(log->document()->pageSize().width(), laid_out);
    }
}

// Pages made here load their history on threads. Sign-in state and faults of the fake server must
// be set before settled_page(), because making the page starts the requests.
class NewsTickers : public DashboardRig {
protected:
    // A page whose history has landed.
    std::unique_ptr<ui::DashboardPage> settled_page() {
        auto page = make_page();
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns the page.
        EXPECT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
        // The threads being done does not mean their results were handled; this turn delivers what
        // they queued for the page.
        QCoreApplication::processEvents();
        return page;
    }
};

TEST_F(NewsTickers, TheHistoryShowsItsGlobalsInTimeOrderAndAsksNoTradesSignedOut) {
    tokens_.set_token(std::nullopt);
    auto page = settled_page();
    ui::GlobalsTicker& globals = *page->globals_ticker();
    ASSERT_EQ(globals.kept().size(), 2u);
    EXPECT_EQ(globals.kept()[0].player_name, "Test Player");
    EXPECT_EQ(globals.kept()[1].player_name, "Jane Doe");
    EXPECT_EQ(first_cell(*globals.document(), 1), "Test Player");
    EXPECT_EQ(page->trade_ticker()->line_count(), 0);
    // The checks in the loop pass when there are no requests at all, so the flag proves that the
    // globals were asked for.
    bool asked_globals = false;
    for (const auto& request : fake_.requests()) {
        EXPECT_NE(request.path, "/api/ingestion/trade");
        if (request.path != "/api/globals") continue;
        asked_globals = true;
        EXPECT_EQ(request.query_values("limit"), std::vector<std::string>{"200"});
        EXPECT_EQ(request.query_values("since"), std::vector<std::string>{"2023-12-31T23:55:00+00:00"});
    }
    EXPECT_TRUE(asked_globals);
}

TEST_F(NewsTickers, EmptyTickersSayWhyAndFollowTheSignIn) {
    tokens_.set_token(std::nullopt);
    // An empty list from the server keeps the history from filling the globals ticker, which would
    // hide the text under test.
    fake_.add_fault(fake::Fault::reply("GET", "/api/globals", 200, {{"globals", Json::array()}}));
    auto page = settled_page();
    ui::EmptyState* globals = page->globals_empty_state();
    ui::EmptyState* trades = page->trades_empty_state();
    const ui::TickerEmptyTexts signed_out = ui::ticker_empty_texts(false);
    const ui::TickerEmptyTexts signed_in = ui::ticker_empty_texts(true);
    EXPECT_TRUE(signed_out.globals.startsWith("Sign in")) << signed_out.globals.toStdString();
    EXPECT_TRUE(signed_out.trades.startsWith("Sign in")) << signed_out.trades.toStdString();
    EXPECT_FALSE(signed_in.globals.contains("Sign in"));
    EXPECT_FALSE(signed_in.trades.contains("Sign in"));

    struct Step {
        bool signed_in;
        // A reference into the two locals above, which outlive the loop.
        const ui::TickerEmptyTexts& texts;
    };
    // Out, in and out again, so the texts have to change in both directions and not just once.
    for (const Step& step : {Step{false, signed_out}, Step{true, signed_in}, Step{false, signed_out}}) {
        SCOPED_TRACE(step.signed_in);
        AuthState state;
        state.authenticated = step.signed_in;
        emit signals_.auth_state_changed(state);
        EXPECT_TRUE(globals->isVisible());
        EXPECT_TRUE(trades->isVisible());
        EXPECT_EQ(globals->text(), step.texts.globals);
        EXPECT_EQ(trades->text(), step.texts.trades);
        // The height must hold the text as wrapped at the current width; the two texts can wrap to
        // different heights, so it is checked after every switch.
        EXPECT_GE(globals->height(), globals->heightForWidth(globals->width()));
    }

    emit signals_.global_event(kill("Jane Doe"));
    EXPECT_FALSE(globals->isVisible());
    // Without this the trade line below would be held back and the empty text would stay.
    emit signals_.catchup_complete();
    emit signals_.trade_chat(chat::TradeChatMessage{{}, "#calypso trade", "Seller", "WTS [X (M)]"});
    EXPECT_FALSE(trades->isVisible());
}

TEST_F(NewsTickers, SignedInTheHistoryTradesShowBeforeTheCatchUp) {
    auto page = settled_page();
    size_t trade_requests = 0;
    // The token is left as the rig sets it, so the page counts as signed in and asks for trades
    // once.
    for (const auto& request : fake_.requests())
        trade_requests += request.path == "/api/ingestion/trade" ? 1 : 0;
    EXPECT_EQ(trade_requests, 1u);
    ui::TradeTicker& trades = *page->trade_ticker();
    ASSERT_EQ(trades.line_count(), 1);
    EXPECT_NE(trades.toPlainText().indexOf("[#calypso trade:Trader1] WTS [Some Item (L)]"), -1)
        << trades.toPlainText().toStdString();
    // Live lines wait for the catch-up.
    chat::TradeChatMessage line{{}, "#calypso trade", "Seller", "WTS [X (M)]"};
    emit signals_.trade_chat(line);
    QCoreApplication::processEvents();
    EXPECT_EQ(trades.line_count(), 1);
    emit signals_.catchup_complete();
    emit signals_.trade_chat(line);
    // One line from the history and one live. The line sent before the catch-up was dropped and
    // not queued, or there would be three.
    EXPECT_EQ(trades.line_count(), 2);
    EXPECT_TRUE(page->live());
    // The item's type makes it an armor link, and the "(M)" is left out of the address though it
    // stands in the message.
    EXPECT_NE(trades.toHtml().indexOf(QString::fromStdString(base() + "/items/armors/X")), -1);
    // 2 lines and 200 more make 202, so the two oldest go and u0 becomes the first.
    for (int i = 0; i < 200; ++i)
        emit signals_.trade_chat(chat::TradeChatMessage{{}, "c", "u" + std::to_string(i), "m"});
    EXPECT_EQ(trades.line_count(), 200);
    EXPECT_TRUE(trades.toPlainText().startsWith("[c:u0] m\n")) << trades.toPlainText().left(80).toStdString();
}

TEST_F(NewsTickers, OneGlobalFromTwoSourcesShowsOnceUntilForgotten) {
    auto page = settled_page();
    ui::GlobalsTicker& globals = *page->globals_ticker();
    const size_t before = globals.kept().size();
    emit signals_.global_event(kill("Zed Hunter"));
    // The same global with other capitals and a value 0.004 off. Names must match without regard
    // to case and values within a tolerance, or it would show twice.
    emit signals_.ingested_global(Json{{"type", "kill"},
                                       {"player", "ZED HUNTER"},
                                       {"target", "atrox old"},
                                       {"value", 52.004},
                                       {"timestamp", "2024-01-01T00:00:00Z"}});
    EXPECT_EQ(globals.kept().size(), before + 1);
    // A type that is not known and a missing type are both ignored without an error.
    emit signals_.ingested_global(Json{{"type", "unknown_kind"}, {"player", "Other"}, {"value", 1}});
    emit signals_.ingested_global(Json{{"player", "No type"}, {"value", 1}});
    EXPECT_EQ(globals.kept().size(), before + 1);
    // After 500 other globals the first one is no longer remembered, so its repeat counts as new.
    // Were it still remembered, "Filler 499" would be the last one kept.
    for (int i = 0; i < 500; ++i) emit signals_.global_event(kill("Filler " + std::to_string(i)));
    emit signals_.global_event(kill("Zed Hunter"));
    EXPECT_EQ(globals.kept().back().player_name, "Zed Hunter");
}

TEST_F(NewsTickers, TwoHundredLinesAtMostAndAResizeRendersTheLast200) {
    auto page = settled_page();
    ui::GlobalsTicker& globals = *page->globals_ticker();
    globals.rerender();
    QCoreApplication::processEvents();
    // Globals 0 to 200 are 201, one more than fits, so Player 0 is gone and Player 1 leads. The
    // history's lines are older and go before it.
    for (int i = 0; i < 201; ++i) emit signals_.global_event(kill("Player " + std::to_string(i), i + 1.0));
    EXPECT_EQ(globals.line_count(), 200);
    EXPECT_EQ(tables(*globals.document()), 200);
    EXPECT_EQ(globals.kept().front().player_name, "Player 1");
    EXPECT_EQ(first_cell(*globals.document(), 1), "Player 1");
    EXPECT_EQ(globals.toPlainText().indexOf("Player 0\n"), -1);
    // The log stays the same size however many more arrive.
    const int blocks = globals.document()->blockCount();
    // The last name is shortened at either width, to a different length.
    const std::string last = "Player 259 " + std::string(60, 'x');
    // 59 more, up to number 259, leave numbers 60 to 259, which is 200 again.
    for (int i = 201; i < 260; ++i)
        emit signals_.global_event(kill(i == 259 ? last : "Player " + std::to_string(i), i + 1.0));
    EXPECT_EQ(globals.document()->blockCount(), blocks);
    EXPECT_EQ(first_cell(*globals.document(), 1), "Player 60");
    const QString wide = globals.toPlainText();
    // Set up before the resize so that no change of the document can be missed.
    QSignalSpy rendered(globals.document(), &QTextDocument::contentsChanged);
    page->resize(900, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() > 0; }, kNewsDeadline));
    QCoreApplication::processEvents();
    EXPECT_EQ(globals.line_count(), 200);
    EXPECT_EQ(tables(*globals.document()), 200);
    // Shortening touches the shown text alone; the record keeps the full name, from which later
    // widths are rendered.
    EXPECT_EQ(globals.kept().back().player_name, last);
    EXPECT_EQ(first_cell(*globals.document(), 1), "Player 60");
    EXPECT_NE(globals.toPlainText(), wide);
    // One ellipsis in the whole log: the 60 x's are cut, and the short names stay whole.
    EXPECT_EQ(globals.toPlainText().count(QChar(0x2026)), 1);
}

TEST_F(NewsTickers, LabelsAndBadges) {
    auto page = settled_page();
    ui::GlobalsTicker& globals = *page->globals_ticker();
    // The name looks like markup and must appear letter for letter, not as bold text.
    chat::GlobalEvent pvp = kill("<b>x</b>");
    pvp.global_type = chat::GlobalType::PVP;
    pvp.is_hof = true;
    pvp.is_ath = true;
    emit signals_.global_event(pvp);
    const QString text = globals.toPlainText();
    // Cells come out one per line. PVP has the label "?", the value gets two decimals, and with
    // both flags set ATH is what follows the value.
    EXPECT_NE(text.indexOf("?\n<b>x</b>\nAtrox Old\n52.00 PED\nATH"), -1) << text.toStdString();
}

TEST_F(NewsTickers, AWaypointClickCopiesItAndSaysSo) {
    auto page = settled_page();
    ui::TradeTicker& trades = *page->trade_ticker();
    // The link carries the waypoint without its brackets; the copy puts them back.
    trades.follow(QUrl("wp:Calypso, 612, 754, 110, Waypoint"));
    EXPECT_EQ(QApplication::clipboard()->text(), "[Calypso, 612, 754, 110, Waypoint]");
    EXPECT_EQ(QToolTip::text(), "Copied!");
    trades.follow(QUrl(QString::fromStdString(base() + "/items/weapons/Some~Item~%28L%29")));
    trades.follow(QUrl("file:///etc/passwd"));
    // The list holds the site's item link alone: the waypoint went to the clipboard, and the file
    // address was not passed on.
    EXPECT_EQ(opener_.opened(), std::vector<std::string>{base() + "/items/weapons/Some~Item~%28L%29"});
}

}  // namespace
}  // namespace vardant::test
