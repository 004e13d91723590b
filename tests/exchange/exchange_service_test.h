#pragma once
// The exchange tests' set-up: the in-process fake service answering from the
// exchange fixtures, a private HOME, captured log lines, and a real site
// client signed in with a token the fake knows ("now" is the fixtures' now).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <cstdint>
#include <memory>

#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace vardant::test {

inline constexpr int kWaitMs = 10000;
// Items of the exchange fixtures that several tests name.
inline constexpr int64_t kRifle = 2000101;
inline constexpr int64_t kLysterium = 1000301;

class ExchangeServiceTest : public ::testing::Test {
protected:
    ExchangeServiceTest() : fake_(fake::FakeServiceOptions{fixture_path("exchange/service"), true}) {
        log::init(true);
        fake_.start();
        fake_.add_token(kTestToken);
        config_.set_api_base_url(fake_.public_base());
        config_.set_vardant_base_url(fake_.site_base());
        client_ = std::make_shared<api::VardantClient>(config_, tokens_);
    }
    ~ExchangeServiceTest() override {
        client_->close();
        fake_.stop();
    }

    size_t requests(const char* method, const char* path) const {
        return fake_.requests_to(method, path).size();
    }

    ScopedHome home_;
    fake::FakeService fake_;
    AppConfig config_;
    LogCapture log_;
    FakeClock clock_;
    FixedTokenSource tokens_;
    std::shared_ptr<api::VardantClient> client_;
};

}  // namespace vardant::test
