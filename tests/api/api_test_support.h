#pragma once
// What the web-service tests share: a token source with a fixed token, and a
// fixture with the in-process fake service, a private HOME, captured log
// lines and settings pointing at the fake.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/api/access_token_source.h"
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
