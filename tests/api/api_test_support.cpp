/*
 * Starts the fake service before copying its addresses into the settings, and stops it when the
 * fixture is destroyed.
 */
#include "tests/api/api_test_support.h"

#include "client/core/logger.h"

namespace vardant::test {

FakeServiceTest::FakeServiceTest() {
    log::init(true);
    fake_.start();
    fake_.add_token(kTestToken);
    config_.set_api_base_url(fake_.public_base());
    config_.set_vardant_base_url(fake_.site_base());
}

FakeServiceTest::~FakeServiceTest() { fake_.stop(); }

}  // namespace vardant::test
