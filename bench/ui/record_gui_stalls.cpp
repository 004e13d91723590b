// record_gui_stalls: how long the window's thread stops answering while the
// real main window (the program's page table, overlay layer and calculator
// helper, on the in-process fake web service, signed in) is driven on an X
// server through every page, every view of the screenshot table and the
// interactions a player makes: typing a search, sorting and filtering a
// table and opening one of its records, panning, hovering and zooming the
// map, switching the loadout tabs and evaluating a loadout, dragging the
// window's edge over both tickers, full. A view of the
// table is taken as the screenshot tool takes it (a record page, for one, in
// a window of its own, drawn whole), so its figure holds the tool's drawing.
//
// A thread of the record posts a heartbeat to the window's thread every 5 ms;
// a step's figure is the longest any heartbeat posted during the step waited
// to run (a stall shorter than the beat may go unseen). Every wait of the
// record and of the views it takes runs the event loop, which wakes for a
// posted beat at once; QTest's waits sleep the thread 10 ms at a time, and
// the record would count that as the program's. The first step of a group,
// before the window shows, is the program's start-up: no window answers yet.
// Beside each figure stands the resident memory after the step. Each group of
// steps runs in a process of its own on the fixture folder its views need,
// one group after the other on one private Xvfb (1920x1080), so that no two
// processes share the machine's time.
//
// Usage: record_gui_stalls [--group NAME]... [--js-host PATH]
// Prints one line per step and, at the end, the steps over their goal:
// 100 ms for a step, 16 ms for an interactive one (marked "*").
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_memory.h"
#include "bench/ui/gui_heartbeat.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_services.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/platform/process_runner.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/guarded_application.h"
#include "client/ui/pages/dashboard/dashboard_page.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/trade_ticker.h"
#include "client/ui/pages/loadout/loadout_page.h"
#include "client/ui/pages/maps/maps_page.h"
#include "client/ui/pages/wiki/wiki_page.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/widgets/fancy_header_cell.h"
#include "client/ui/widgets/fancy_table.h"
#include "client/ui/widgets/fancy_table_row.h"
#include "client/ui/widgets/map_canvas.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tests/support/xvfb.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"
#include "tools/screenshots/shot_world.h"

namespace vardant::bench {
namespace {

using namespace std::chrono_literals;

constexpr char FIXTURES_ROOT[] = VARDANT_SOURCE_DIR "/tests/fixtures";
constexpr double STEP_GOAL_MS = 100;
constexpr double INTERACTIVE_GOAL_MS = 16;

struct Step {
    std::string name;
    bool interactive = false;
    // False when the step could not do what it names.
    std::function<bool(tools::ShotContext&)> run;
};

bool settle(tools::ShotContext& c) {
    c.wait_until_quiet();
    return test::run_events_until([&] { return tools::done_loading(c.window); }, 10'000);
}

// Types `text` a key at a time, as a person does: 80 ms between keys.
void type_slowly(QWidget* field, const QString& text) {
    for (const QChar ch : text) {
        QTest::keyClick(field, ch.toLatin1());
        test::run_events_for(80);
    }
}

template <typename T>
T* page_at(tools::ShotContext& c, int index) {
    c.window.sidebar_->set_active(index);
    if (c.window.pages_->currentIndex() != index) return nullptr;
    return qobject_cast<T*>(c.window.pages_->currentWidget());
}

Step open_page(int index, const char* name) {
    return {std::string("open the ") + name + " page", false, [index](tools::ShotContext& c) {
                c.window.sidebar_->set_active(index);
                return c.window.pages_->currentIndex() == index && settle(c);
            }};
}

std::vector<Step> pages_and_search() {
    std::vector<Step> steps;
    const char* names[] = {"Dashboard", "Wiki",      "Maps",     "Skills",
                           "Loadout",   "Inventory", "Exchange", "Settings"};
    for (int index = 0; index < ui::PAGE_COUNT; ++index) steps.push_back(open_page(index, names[index]));
    steps.push_back({"type a search in the title bar", true, [](tools::ShotContext& c) {
                         QLineEdit* field = c.window.title_bar_->search_;
                         c.window.activateWindow();
                         field->setFocus();
                         type_slowly(field, QStringLiteral("calder"));
                         return true;
                     }});
    steps.push_back({"search results arrive", false, [](tools::ShotContext& c) {
                         const bool ok = settle(c);
                         c.window.title_bar_->search_->clear();
                         return ok;
                     }});
    return steps;
}

ui::GlobalsTicker* globals_ticker(tools::ShotContext& c) {
    auto* page = page_at<ui::DashboardPage>(c, ui::PAGE_DASHBOARD);
    return page ? page->globals_ticker() : nullptr;
}

// True once both tickers' lines are laid out at their widths (after the
// window's thread had a moment for the work that waits for a settled width).
bool tickers_settled(tools::ShotContext& c) {
    auto* page = page_at<ui::DashboardPage>(c, ui::PAGE_DASHBOARD);
    if (page == nullptr) return false;
    const auto laid_out = [](const QTextEdit& log) {
        return log.document()->pageSize().width() == log.viewport()->width();
    };
    const bool settled = test::run_events_until(
        [&] { return laid_out(*page->globals_ticker()) && laid_out(*page->trade_ticker()); }, 10'000);
    test::run_events_for(300);
    return settled;
}

// The window's edge dragged `steps` times by `by` pixels, a step a frame;
// false when the window did not take the width.
bool drag_edge(tools::ShotContext& c, int steps, int by) {
    const int width = c.window.width();
    for (int i = 0; i < steps; ++i) {
        c.window.resize(c.window.width() + by, c.window.height());
        test::run_events_for(16);
    }
    return c.window.width() == width + steps * by;
}

std::vector<Step> ticker_drag() {
    constexpr int kSteps = 20;
    constexpr int kBy = 12;
    return {
        {"fill both tickers with 200 lines, a few at a time", false,
         [](tools::ShotContext& c) {
             ui::GlobalsTicker* ticker = globals_ticker(c);
             if (ticker == nullptr) return false;
             auto* page = page_at<ui::DashboardPage>(c, ui::PAGE_DASHBOARD);
             EventBus& bus = c.shell.services().bus();
             constexpr int kLines = ui::GlobalsTicker::MAX_TICKER_LINES;
             // Lines come in a few at a time, as the game's chat brings them
             // (during a catch-up of the log nothing is published), and the
             // window's thread runs its events between bursts.
             constexpr int kBurst = 5;
             for (int i = 0; i < kLines; ++i) {
                 chat::GlobalEvent event;
                 event.global_type = i % 5 == 0 ? chat::GlobalType::DEPOSIT : chat::GlobalType::KILL;
                 event.player_name = "Player With A Rather Long Name " + std::to_string(i);
                 event.target_name = "Atrox Young Target With A Long Name";
                 event.value = 50.0 + i;
                 event.value_unit = "PED";
                 event.is_hof = i % 7 == 0;
                 bus.publish(chat::global_event, event);
                 if ((i + 1) % kBurst == 0) test::run_events_for(1);
             }
             bus.publish(chat::catchup_complete_event);
             for (int i = 0; i < kLines; ++i) {
                 bus.publish(chat::trade_chat_event,
                             chat::TradeChatMessage{{},
                                                    "#calypso trade",
                                                    "Trader" + std::to_string(i),
                                                    "WTS [Calder BLP Carbine (L)] and [Some Item (L)] 105%, "
                                                    "meet at [Calypso, 61234, 75432, 110, Waypoint]"});
                 if ((i + 1) % kBurst == 0) test::run_events_for(1);
             }
             return test::run_events_until(
                        [&] {
                            return ticker->line_count() >= kLines &&
                                   page->trade_ticker()->line_count() >= kLines;
                        },
                        10'000) &&
                    settle(c) && tickers_settled(c);
         }},
        {"drag the window's edge over the dashboard", true,
         [](tools::ShotContext& c) { return drag_edge(c, kSteps, kBy); }},
        {"the tickers settle at the new width", false,
         [](tools::ShotContext& c) { return tickers_settled(c); }},
        {"drag the window's edge back", true,
         [](tools::ShotContext& c) { return drag_edge(c, kSteps, -kBy); }},
        {"the tickers settle again", false, [](tools::ShotContext& c) { return tickers_settled(c); }},
    };
}

ui::FancyTable* wiki_mobs_table(tools::ShotContext& c) {
    auto* page = page_at<ui::WikiPage>(c, ui::PAGE_WIKI);
    if (page == nullptr) return nullptr;
    page->navigate_to({QStringLiteral("Mobs")});
    if (!test::run_events_until([&] { return page->leaf_table(QStringLiteral("Mobs")) != nullptr; }, 10'000))
        return nullptr;
    return page->leaf_table(QStringLiteral("Mobs"))->findChild<ui::FancyTable*>();
}

// The table's top row on screen, or null while none is.
QPointer<ui::FancyTableRow> first_row(ui::FancyTable& table) {
    ui::FancyTableRow* top = nullptr;
    for (auto* row : table.body()->widget()->findChildren<ui::FancyTableRow*>()) {
        if (row->isVisibleTo(&table) && (top == nullptr || row->display_position() < top->display_position()))
            top = row;
    }
    return top;
}

std::vector<Step> wiki_table() {
    return {
        {"open the wiki's Mobs table", false,
         [](tools::ShotContext& c) { return wiki_mobs_table(c) && settle(c); }},
        {"sort the table by a column, twice", true,
         [](tools::ShotContext& c) {
             ui::FancyTable* table = wiki_mobs_table(c);
             if (table == nullptr || table->header_cells().size() < 2) return false;
             for (int click = 0; click < 2; ++click) {
                 QTest::mouseClick(table->header_cells()[1], Qt::LeftButton);
                 test::run_events_for(100);
             }
             return true;
         }},
        {"type a filter into the table", true,
         [](tools::ShotContext& c) {
             ui::FancyTable* table = wiki_mobs_table(c);
             if (table == nullptr || table->filter_boxes().empty()) return false;
             type_slowly(table->filter_boxes()[0], QStringLiteral("at"));
             table->filter_boxes()[0]->clear();
             return true;
         }},
        // The first record page of the run, opened as a player does: a click
        // on a row of the table, the page shown in the wiki's own frame.
        {"open a mob's page from the table", false,
         [](tools::ShotContext& c) {
             ui::FancyTable* table = wiki_mobs_table(c);
             auto* page = page_at<ui::WikiPage>(c, ui::PAGE_WIKI);
             if (table == nullptr || page == nullptr) return false;
             test::run_events_until([&] { return !first_row(*table).isNull(); }, 10'000);
             QPointer<ui::FancyTableRow> row = first_row(*table);
             if (row.isNull()) return false;
             QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
             return test::run_events_until([&] { return page->detail_view() != nullptr; }, 10'000) &&
                    settle(c);
         }},
    };
}

ui::MapCanvas* maps_canvas(tools::ShotContext& c) {
    auto* page = page_at<ui::maps::MapsPage>(c, ui::PAGE_MAPS);
    return page ? page->canvas() : nullptr;
}

std::vector<Step> map_moves() {
    return {
        {"open the Maps page and its planet", false,
         [](tools::ShotContext& c) { return maps_canvas(c) && settle(c); }},
        {"pan the map", true,
         [](tools::ShotContext& c) {
             ui::MapCanvas* canvas = maps_canvas(c);
             if (canvas == nullptr) return false;
             const QPoint centre = canvas->rect().center();
             QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
             for (int i = 1; i <= 20; ++i) {
                 QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(i * 8, i * 5)),
                                  canvas->mapToGlobal(QPointF(centre + QPoint(i * 8, i * 5))), Qt::NoButton,
                                  Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(canvas, &move);
                 test::run_events_for(16);
             }
             QTest::mouseRelease(canvas, Qt::LeftButton, {}, centre + QPoint(160, 100));
             return true;
         }},
        {"hover over the map", true,
         [](tools::ShotContext& c) {
             ui::MapCanvas* canvas = maps_canvas(c);
             if (canvas == nullptr) return false;
             for (int i = 0; i < 30; ++i) {
                 QTest::mouseMove(canvas, QPoint(40 + i * 20, 40 + i * 12));
                 test::run_events_for(16);
             }
             return true;
         }},
        {"zoom the map in and out", true,
         [](tools::ShotContext& c) {
             ui::MapCanvas* canvas = maps_canvas(c);
             if (canvas == nullptr) return false;
             const QPointF at = canvas->rect().center();
             for (const int delta : {120, 120, 120, -120, -120, -120}) {
                 QWheelEvent wheel(at, canvas->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton,
                                   Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(canvas, &wheel);
                 test::run_events_for(50);
             }
             return true;
         }},
    };
}

ui::LoadoutPage* loadout_page(tools::ShotContext& c) {
    auto* page = page_at<ui::LoadoutPage>(c, ui::PAGE_LOADOUT);
    if (page == nullptr || !test::run_events_until([&] { return page->is_populated(); }, 10'000))
        return nullptr;
    return page;
}

std::vector<Step> loadout_work() {
    std::vector<Step> steps;
    steps.push_back(
        {"open the Loadout page", false, [](tools::ShotContext& c) { return loadout_page(c) && settle(c); }});
    // Each tab the first time it shows, then all of them again.
    const char* tabs[] = {"Armor", "Healing", "Accessories", "Settings", "Weapon"};
    for (int index = 0; index < 5; ++index) {
        const int tab = (index + 1) % 5;
        steps.push_back(
            {std::string("switch to the ") + tabs[index] + " tab", true, [tab](tools::ShotContext& c) {
                 ui::LoadoutPage* page = loadout_page(c);
                 if (page == nullptr || tab >= page->tabs()->count()) return false;
                 page->tabs()->setCurrentIndex(tab);
                 test::run_events_for(50);
                 return true;
             }});
    }
    steps.push_back({"switch the loadout tabs again", true, [](tools::ShotContext& c) {
                         ui::LoadoutPage* page = loadout_page(c);
                         if (page == nullptr) return false;
                         for (int tab = 0; tab < page->tabs()->count(); ++tab) {
                             page->tabs()->setCurrentIndex(tab);
                             test::run_events_for(50);
                         }
                         page->tabs()->setCurrentIndex(0);
                         return true;
                     }});
    steps.push_back(
        {"evaluate a loadout", false, [](tools::ShotContext& c) {
             ui::LoadoutPage* page = loadout_page(c);
             if (page == nullptr) return false;
             if (page->loadout_list()->count() == 0) page->on_new();
             page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
             test::run_events_for(400);  // the edit's recalculation delay
             return test::run_events_until([&] { return !page->is_calculating(); }, 60'000);
         }});
    return steps;
}

// The steps of a group: the interactions, then every view of the screenshot
// table taken on the group's fixture folder.
std::vector<Step> group_steps(const std::string& fixture) {
    std::vector<Step> steps;
    const auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    // What the record itself adds to every figure: nothing happens here.
    steps.push_back({"leave the window alone for half a second", true, [](tools::ShotContext&) {
                         test::run_events_for(500);
                         return true;
                     }});
    if (fixture == "service") {
        add(pages_and_search());
        add(ticker_drag());
    }
    if (fixture == "wiki/service") add(wiki_table());
    if (fixture == "maps/service") add(map_moves());
    if (fixture == "loadout/service") add(loadout_work());
    for (const tools::Shot& shot : tools::shot_table()) {
        if (shot.fixture != fixture) continue;
        steps.push_back(
            {"view " + shot.name, false, [&shot](tools::ShotContext& c) { return !shot.take(c).isNull(); }});
    }
    return steps;
}

std::vector<std::string> fixture_groups() {
    std::vector<std::string> groups{"service"};
    for (const tools::Shot& shot : tools::shot_table())
        if (std::find(groups.begin(), groups.end(), shot.fixture) == groups.end())
            groups.push_back(shot.fixture);
    return groups;
}

// One line per step: group, step, interactive, ok, worst ms, resident MiB.
int run_group(const std::string& fixture, int& argc, char** argv) {
    tools::keep_requests_on_this_machine();
    qputenv("QT_QPA_PLATFORM", "xcb");
    ui::GuardedApplication app(argc, argv);
    // The views' pictures are composed over the tool's stand-in desktop: drawn
    // here, its cost is not counted in the first overlay view of the walk.
    tools::stand_in_desktop();
    GuiHeartbeat heartbeat(5ms);
    const auto print = [&](const std::string& step, bool interactive, bool ok) {
        std::printf("%s\t%s\t%d\t%d\t%.1f\t%.0f\n", fixture.c_str(), step.c_str(), interactive ? 1 : 0,
                    ok ? 1 : 0, heartbeat.take_worst_ms(), resident_mib());
        std::fflush(stdout);
    };
    tools::ShotWorldOptions options;
    options.fixtures = std::filesystem::path(FIXTURES_ROOT) / fixture;
    // Before the window shows there is nothing on the screen to answer: the
    // time goes to the program's start-up.
    options.window_built = [&] { print("start: the services and the window, before it shows", false, true); };
    tools::ShotWorld world(std::move(options));
    print("start: show the window, make the overlays, the first requests", false, true);
    for (const Step& step : group_steps(fixture)) {
        bool ok = false;
        try {
            ok = step.run(world.context());
        } catch (const std::exception& error) {
            std::cerr << step.name << ": " << error.what() << "\n";
        }
        print(step.name, step.interactive, ok);
    }
    world.close();
    print("close", false, true);
    return 0;
}

struct Row {
    std::string group;
    std::string step;
    bool interactive = false;
    bool ok = false;
    double worst_ms = 0;
    double resident = 0;
};

int run_all(const std::vector<std::string>& only, const std::string& js_host) {
    test::Xvfb xvfb(std::chrono::seconds(20), "1920x1080x24");
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<Row> rows;
    std::vector<std::string> failed;
    for (const std::string& group : only.empty() ? fixture_groups() : only) {
        std::vector<std::string> argv{self, "--in-group", group};
        if (!js_host.empty()) argv.insert(argv.end(), {"--js-host", js_host});
        const auto result = platform::run_process(argv, std::chrono::minutes(20));
        if (result.exit_status != 0) {
            std::cerr << "group " << group << " ended with " << result.exit_status << ":\n"
                      << result.stderr_text;
            failed.push_back(group);
        }
        std::istringstream lines(result.stdout_text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            Row row;
            std::string interactive;
            std::string ok;
            std::string worst;
            std::string resident;
            if (!std::getline(fields, row.group, '\t') || !std::getline(fields, row.step, '\t') ||
                !std::getline(fields, interactive, '\t') || !std::getline(fields, ok, '\t') ||
                !std::getline(fields, worst, '\t') || !std::getline(fields, resident))
                continue;
            row.interactive = interactive == "1";
            row.ok = ok == "1";
            row.worst_ms = std::stod(worst);
            row.resident = std::stod(resident);
            rows.push_back(row);
            std::printf("%-22s %-58s %8.1f ms %6.0f MiB%s%s\n", row.group.c_str(), row.step.c_str(),
                        row.worst_ms, row.resident, row.interactive ? "  *" : "",
                        row.ok ? "" : "  (did not finish)");
        }
    }
    std::printf("\nover the goal (100 ms a step, 16 ms an interactive one *):\n");
    int over = 0;
    for (const Row& row : rows) {
        if (row.worst_ms <= (row.interactive ? INTERACTIVE_GOAL_MS : STEP_GOAL_MS)) continue;
        ++over;
        std::printf("  %-22s %-58s %8.1f ms%s\n", row.group.c_str(), row.step.c_str(), row.worst_ms,
                    row.interactive ? "  *" : "");
    }
    if (over == 0) std::printf("  none\n");
    // A group that ended early recorded some steps or none: the table above
    // does not hold the whole walk.
    if (!failed.empty()) {
        std::printf("\ngroups that did not run to their end (their errors on stderr):\n");
        for (const std::string& group : failed) std::printf("  %s\n", group.c_str());
    }
    return failed.empty() ? 0 : 1;
}

}  // namespace
}  // namespace vardant::bench

int main(int argc, char** argv) {
    CLI::App cli{"Records how long the window's thread stalls while the window is driven."};
    std::vector<std::string> groups;
    std::string in_group;
    std::string js_host;
    cli.add_option("--group", groups, "Only this fixture group (repeatable), e.g. service, wiki/service");
    cli.add_option("--in-group", in_group, "Run one group in this process")->group("");
    cli.add_option("--js-host", js_host, "The calculator's helper program (default: $VARDANT_JS_HOST)");
    CLI11_PARSE(cli, argc, argv);
    if (!js_host.empty()) ::setenv("VARDANT_JS_HOST", js_host.c_str(), 1);
    if (!in_group.empty()) return vardant::bench::run_group(in_group, argc, argv);
    return vardant::bench::run_all(groups, js_host);
}
