// vardant-hunt-demo: the real hunt page over the hunt harness (the real
// chat-log watcher and hunt tracker on a fake clock), in a window of its own.
// It reads the harness's commands from stdin and runs each on the GUI thread
// once the previous one is done, so the page has handled every event queued
// before it at the clock it was published at. Its own commands: "dump" prints
// the page's cards, status, buttons and first kill-log row as name=value
// lines (then "dumped"); "shot FILE" keeps a picture of the window.
// Event lines are printed after the page has heard them.
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_tracker.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "tests/hunt/harness/harness_run.h"

namespace vardant::hunt::demo {
namespace {

using harness::print_line;

// Prints `line` on the GUI thread, behind the signals already queued there.
void print_after_queued(const std::string& line) {
    QMetaObject::invokeMethod(
        qApp, [line] { print_line(line); }, Qt::QueuedConnection);
}

std::string rect_text(const QRect& rect) {
    return std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " " + std::to_string(rect.width()) +
           " " + std::to_string(rect.height());
}

void dump(const ui::HuntPage& page) {
    for (const auto& [name, label] : page.hunt_cards_)
        print_line(name.toStdString() + "=" + label->text().toStdString());
    for (const auto& [name, label] : page.session_cards_) {
        print_line("session." + name.toStdString() + "=" + label->text().toStdString());
    }
    print_line("status=" + page.status_label_->text().toStdString());
    print_line(std::string("stop_enabled=") + (page.stop_btn_->isEnabled() ? "true" : "false"));
    print_line(std::string("end_hunt_enabled=") + (page.end_hunt_btn_->isEnabled() ? "true" : "false"));
    std::string row;
    if (page.kill_log_->rowCount() > 0) {
        for (int column = 0; column < page.kill_log_->columnCount(); ++column) {
            const auto* item = page.kill_log_->item(0, column);
            if (column > 0) row += "|";
            row += item ? item->text().toStdString() : std::string();
        }
    }
    print_line("kill_log=" + row);
    print_line("dumped");
}

// The tabs and the two buttons in global pixels: "tab NAME=x y w h",
// "button NAME=x y w h". A button on another tab is measured with its tab
// shown, then the first tab is shown again.
void print_geometry(ui::HuntPage& page) {
    QTabBar* bar = page.tabs_->tabBar();
    for (int index = 0; index < bar->count(); ++index) {
        const QRect rect = bar->tabRect(index);
        print_line("tab " + bar->tabText(index).toStdString() + "=" +
                   rect_text(QRect(bar->mapToGlobal(rect.topLeft()), rect.size())));
    }
    const int shown = page.tabs_->currentIndex();
    for (QPushButton* button : {page.stop_btn_, page.end_hunt_btn_}) {
        for (int index = 0; index < page.tabs_->count(); ++index) {
            if (page.tabs_->widget(index)->isAncestorOf(button)) page.tabs_->setCurrentIndex(index);
        }
        QApplication::processEvents();
        print_line("button " + button->text().toStdString() + "=" +
                   rect_text(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
    }
    page.tabs_->setCurrentIndex(shown);
    QApplication::processEvents();
}

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    CLI::App cli{"Hunt page demo"};
    harness::HarnessOptions options;
    options.work_dir = "hunt-demo";
    harness::add_harness_options(cli, options, false);
    bool geometry = false;
    cli.add_flag("--print-geometry", geometry, "print the tabs' and buttons' places once shown");
    CLI11_PARSE(cli, argc, argv);

    log::init(false);
    AppPaths::init(false);
    harness::HarnessRun harness(options);

    // The page's signals are wired before anything prints, so every event
    // reaches the page before its line is printed.
    ui::AppSignals app_signals;
    ui::wire_signals(app_signals, harness.bus());
    ui::QtDialogPort dialogs;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vardant Hunt Demo"));
    window.resize(1100, 700);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ui::HuntPage(
        ui::HuntPageArgs{harness.services(), app_signals, options.config_path, nullptr, dialogs}, &window);
    layout->addWidget(page);

    std::vector<Subscription> printers =
        hunt::subscribe_recorded(harness.bus(), [](std::string_view name, Json payload) {
            print_after_queued(harness::hunt_event_line(name, std::move(payload)));
        });
    printers.emplace_back(
        harness.bus(), hunt::hunt_session_stopped_event, [](const hunt::HuntSessionRef& payload) {
            print_after_queued(harness::hunt_event_line(EVENT_HUNT_SESSION_STOPPED, hunt::to_dict(payload)));
        });

    window.show();
    const auto shown_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           std::chrono::steady_clock::now() < shown_by) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    harness.start(false);
    if (geometry) print_geometry(*page);
    print_line("ready");

    int exit_code = 0;
    std::atomic<bool> closing{false};
    QObject::connect(&app, &QApplication::aboutToQuit, [&] { closing = true; });
    // One command at a time, each on the GUI thread behind what is queued there.
    std::thread reader([&] {
        for (std::string line; !closing && std::getline(std::cin, line);) {
            if (closing) break;
            bool more = true;
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    try {
                        if (line == "dump") {
                            dump(*page);
                        } else if (line.rfind("shot ", 0) == 0) {
                            window.grab().save(QString::fromStdString(line.substr(5)));
                            print_line("shot");
                        } else {
                            more = harness.run(line);
                        }
                    } catch (const std::exception& error) {
                        std::fprintf(stderr, "vardant-hunt-demo: %s\n", error.what());
                        exit_code = 1;
                        more = false;
                    }
                },
                Qt::BlockingQueuedConnection);
            if (!more) break;
        }
        if (!closing) QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
    });
    const int app_code = QApplication::exec();
    harness.stop();
    // The reader may still wait for a line that will never come.
    reader.detach();
    return exit_code != 0 ? exit_code : app_code;
}

}  // namespace
}  // namespace vardant::hunt::demo

int main(int argc, char** argv) {
    try {
        return vardant::hunt::demo::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vardant-hunt-demo: %s\n", error.what());
        return 1;
    }
}
