#pragma once
// What the web-service tests share: a token source with a fixed token, and a
// fixture with the in-process fake service, a private HOME, captured log
// lines and settings pointing at the fake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/api/access_token_source.h"
#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace vardant::test {

inline constexpr const char* kTestToken = "test-token-7f3a";

class FixedTokenSource : public api::AccessTokenSource {
public:
    explicit FixedTokenSource(std::optional<std::string> token = kTestToken) : token_(std::move(token)) {}
    std::optional<std::string> get_access_token() override {
        ++asked_;
        std::lock_guard lock(mutex_);
        return token_;
    }
    bool is_authenticated() const override {
        std::lock_guard lock(mutex_);
        return token_.has_value();
    }
    void set_token(std::optional<std::string> token) {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }
    int times_asked() const { return asked_.load(); }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::atomic<int> asked_{0};
};

// Clients that give up on a reply after half a second, for tests where the
// service hangs; the data client caches in `cache` (a folder of its own, so
// no other client's copy answers for it).
inline constexpr std::chrono::milliseconds kImpatient{500};
inline std::shared_ptr<api::DataClient> impatient_data_client(const AppConfig& config,
                                                              const std::filesystem::path& cache) {
    api::DataClientOptions options;
    options.cache_dir = cache;
    options.fetch_timeout = options.search_timeout = kImpatient;
    return std::make_shared<api::DataClient>(config, options);
}
inline std::shared_ptr<api::VardantClient> impatient_site_client(const AppConfig& config,
                                                                 api::AccessTokenSource& tokens) {
    api::SiteTimeouts timeouts;
    timeouts.standard = timeouts.extended = timeouts.long_transfer = kImpatient;
    return std::make_shared<api::VardantClient>(config, tokens, nullptr, timeouts);
}

class FakeServiceTest : public ::testing::Test {
protected:
    FakeServiceTest();
    ~FakeServiceTest() override;

    ScopedHome home_;
    fake::FakeService fake_;
    AppConfig config_;
    LogCapture log_;
};

}  // namespace vardant::test
