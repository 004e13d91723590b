#pragma once
// The hunt page on test services: a real database in a temporary folder, the
// bus wired into AppSignals, a fake clock and a scripted dialog port. Events
// go through the bus with the hunt events' descriptors, so the page hears
// them as the program's page would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/shell_services.h"

namespace vardant::test {

// Seconds after 2024-05-01T12:00:00Z.
inline std::chrono::system_clock::time_point at_noon_plus(int seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1714564800 + seconds));
}

class HuntPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        log::init(true);
        QLocale::setDefault(QLocale::German);
    }

    HuntPageTest() {
        ShellServicesOptions options;
        options.folder = home.path();
        shell = std::make_unique<ShellServices>(options);
        clock().set_utc(at_noon_plus(0));
    }

    FakeClock& clock() { return shell->fake_clock(); }

    ui::HuntPage& make_page(std::shared_ptr<hunt::MarkupResolver> resolver = nullptr) {
        page = std::make_unique<ui::HuntPage>(ui::HuntPageArgs{
            shell->services(), shell->app_signals(), shell->config_path(), std::move(resolver), dialogs});
        page->resize(1100, 700);
        return *page;
    }

    // Publishes one event line {"event", "payload"} as its descriptor's record.
    void publish(const Json& line) {
        ASSERT_TRUE(
            hunt::publish_recorded(shell->bus(), line.at("event").get<std::string>(), line.at("payload")));
        settle();
    }

    // Publishes every line of a payload fixture, in order.
    void publish_file(const std::string& name) {
        std::ifstream in(fixture_path("hunt/payloads/" + name));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) publish(Json::parse(line));
        }
    }

    // The bridge queues its emissions; let them all arrive.
    static void settle() { QCoreApplication::processEvents(); }

    static QStringList row_texts(const QTableWidget* table, int row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            const auto* item = table->item(row, column);
            texts << (item ? item->text() : QString());
        }
        return texts;
    }

    QString hunt_card(const char* name) { return page->hunt_cards_.at(QString::fromUtf8(name))->text(); }
    QString session_card(const char* name) {
        return page->session_cards_.at(QString::fromUtf8(name))->text();
    }

    TempDir home{"hunt-page"};
    std::unique_ptr<ShellServices> shell;
    ScriptedDialogPort dialogs;
    std::unique_ptr<ui::HuntPage> page;
};

}  // namespace vardant::test
