// vardant-shell-demo: the main window with placeholder pages for trying the
// shell by hand or under Xvfb. Its services hold the real web clients on the
// given bases (signed out, a memory credential store), the real tray and the
// system browser; the window saves its centre into --config.
#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/logger.h"
#include "client/platform/qt/qt_url_opener.h"
#include "client/ui/guarded_application.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"

#include <CLI/CLI.hpp>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

// What the command line can set. A value left at its default means the flag was not given: an
// empty update text or an unread count of 0 leaves that part of the window untouched.
struct Options {
    std::filesystem::path config = "config.json";
    std::string site_base;
    std::string api_base;
    std::string chat_image_host;
    int unread = 0;
    std::string update;
    bool print_geometry = false;
};

// The widget's own origin is mapped to global pixels, while the size needs no mapping. A widget of
// 40 by 30 at 410,190 prints as "geometry NAME 410,190,40,30".
void print_geometry(const char* name, const QWidget* widget) {
    const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    std::cout << "geometry " << name << " " << rect.x() << "," << rect.y() << "," << rect.width() << ","
              << rect.height() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"The main window with placeholder pages."};
    cli.add_option("--config", options.config, "Settings file (read when present, saved on close and quit)");
    cli.add_option("--site-base", options.site_base, "Base address of the site");
    cli.add_option("--api-base", options.api_base, "Base address of the public data API");
    cli.add_option("--chat-image-host", options.chat_image_host, "Host of the chat service's avatars");
    cli.add_option("--unread", options.unread, "Unread count shown on the bell");
    cli.add_option("--update", options.update, "Show the update indicator for this version");
    cli.add_flag("--print-geometry", options.print_geometry,
                 "Print the window's and its controls' rectangles");
    // The macro returns from main on bad arguments and on --help, before an application object
    // exists, so neither needs a display.
    CLI11_PARSE(cli, argc, argv);

    using namespace vardant;
    ui::GuardedApplication app(argc, argv);
    // Closing the last window does not end the event loop; it runs until something quits the
    // application explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    // A package folder of this run's own with the build's assets: runs side
    // by side never share what pages keep beside the program.
    const test::TempDir package("vardant-shell-demo-package");
    // Declared after the package folder and so destroyed before it: the paths stop pointing there
    // before the folder object goes away.
    ScopedAppPaths paths(AppPaths{test::private_package(package.path()).parent_path(), std::nullopt});
    ui::theme::apply_application_look();
    log::init(false);

    test::TempDir temp;
    test::ShellServicesOptions shell_options;
    shell_options.folder = temp.path();
    shell_options.clock = &system_clock();
    shell_options.config_path = options.config;
    shell_options.site_base = options.site_base;
    // Without --api-base the data API is taken to sit under the site, so a site base of S gives
    // S/pub.
    shell_options.api_base = options.api_base.empty() ? options.site_base + "/pub" : options.api_base;
    // Both the services and the window receive this object's address, so it is declared ahead of
    // them and outlives them.
    platform::QtUrlOpener browser;
    shell_options.browser = &browser;
    test::ShellServices shell(shell_options);

    ui::MainWindowArgs args{shell.services(), shell.config_path(), shell.app_signals()};
    args.url_opener = &browser;
    args.chat_image_host = options.chat_image_host;
    ui::MainWindow window(std::move(args));
    if (options.unread > 0) window.sidebar_->set_unread_count(options.unread);
    if (!options.update.empty())
        window.title_bar_->show_update_available(QString::fromStdString(options.update));
    window.show();

    if (options.print_geometry) {
        // Global positions mean little until the window system has placed the window. A timeout is
        // only reported on stderr, and the rectangles are still printed.
        if (!QTest::qWaitForWindowExposed(&window)) std::cerr << "the window was not exposed\n";
        print_geometry("window", &window);
        // Names count from page-0 in the order of the sidebar's button list, so reordering the
        // buttons changes which page a name refers to.
        for (qsizetype i = 0; i < window.sidebar_->buttons_.size(); ++i)
            print_geometry(("page-" + std::to_string(i)).c_str(), window.sidebar_->buttons_[i]);
        print_geometry("bell", window.sidebar_->bell_btn_);
        print_geometry("back", window.title_bar_->back_btn_);
        print_geometry("forward", window.title_bar_->forward_btn_);
        print_geometry("search", window.title_bar_->search_);
        // The event loop starts next and may run for long; without the flush a reader on a pipe
        // could wait for lines still sitting in the buffer.
        std::cout.flush();
    }
    const int code = QApplication::exec();
    // Runs after the loop has ended but while the services and the browser are still alive, since
    // locals are destroyed only when main returns. The loop's exit code is kept across it.
    window.cleanup();
    return code;
}
