#pragma once
// The bench of the detail card's cost calculators: the fake service on the
// markup fixtures, a signed-in and a signed-out site client, the markup
// stores in a private package folder, and the saves debounced in 20 ms.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/data/markup_stores.h"
#include "client/overlay/item_card/overlay_cost_rows.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

constexpr int kDeadlineMs = 10000;

inline bool wait_for(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, kDeadlineMs);
}

class MarkupCalcTest : public ::testing::Test {
protected:
    MarkupCalcTest()
        : fake_(fake::FakeServiceOptions{fixture_path("itemoverlay/markups"), true}),
          paths_(AppPaths{dir_.path() / "package", std::nullopt}) {
        fake_.start();
        fake_.add_token(kTestToken);
        config_.set_api_base_url(fake_.public_base());
        config_.set_vardant_base_url(fake_.site_base());
        site_ = std::make_shared<api::VardantClient>(config_, tokens_);
        signed_out_ = std::make_shared<api::VardantClient>(config_, no_token_);
    }
    ~MarkupCalcTest() override { fake_.stop(); }

    Json record(const std::string& list, const std::string& name) const {
        for (const Json& entry : fake_.fixture("pub/" + list)) {
            if (entry.value("Name", "") == name) return entry;
        }
        ADD_FAILURE() << name << " is not in " << list;
        return Json::object();
    }
    static overlay::item_card::CostCalcTiming fast() {
        return overlay::item_card::CostCalcTiming{std::chrono::milliseconds(20)};
    }
    // The stored file; null while it is missing or unreadable.
    static Json file(const std::filesystem::path& path) {
        return data::read_json_file(path).value_or(Json());
    }
    // The account's value of a preference key; null without one.
    Json account(std::string_view key) {
        const auto preferences = site_->get_preferences();
        if (!preferences || !preferences->contains(std::string(key))) return Json();
        return (*preferences)[std::string(key)];
    }
    size_t requests(const std::string& method, const std::string& path) const {
        return fake_.requests_to(method, path).size();
    }
    // Holds the next answer of `path` until release_delayed().
    void hold(const std::string& method, const std::string& path) {
        fake::Fault fault;
        fault.method = method;
        fault.path = path;
        fault.delay = std::chrono::seconds(30);
        fake_.add_fault(fault);
    }

    TempDir dir_;
    fake::FakeService fake_;
    ScopedAppPaths paths_;
    AppConfig config_;
    FixedTokenSource tokens_;
    FixedTokenSource no_token_{std::nullopt};
    std::shared_ptr<api::VardantClient> site_;
    std::shared_ptr<api::VardantClient> signed_out_;
};

// Cells joined by "|".
inline std::string joined(const std::vector<QString>& cells) {
    QStringList parts;
    for (const QString& cell : cells) parts << cell;
    return parts.join(QLatin1Char('|')).toStdString();
}
inline std::vector<std::string> joined_rows(const std::vector<std::vector<QString>>& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(joined(row));
    return lines;
}

}  // namespace vardant::test
