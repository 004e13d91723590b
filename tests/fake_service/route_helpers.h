#pragma once
// Small pieces the route modules share.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

RouteSpec route(std::string method, std::string pattern, Access access, RouteHandler handler);

// The member `key` of a fixture object; null when either is missing.
Json fixture_member(const FakeService& service, const std::string& fixture, const std::string& key);

// A fixture's value, or `fallback` when there is no such fixture.
Json fixture_or(const FakeService& service, const std::string& fixture, Json fallback);
// The fixture as the answer, else `fallback`; the fixture is not copied.
Reply fixture_reply(const FakeService& service, const std::string& fixture, const Json& fallback);

// A route answering a fixture (or `fallback` without one).
RouteHandler answer_fixture(const FakeService& service, std::string fixture, Json fallback);

// A route answering the fixture member named by the placeholder `param`, 404 when unknown.
RouteHandler answer_member(const FakeService& service, std::string fixture, std::string param,
                           std::string what);

// The bytes of a file as `content_type`; 404 with `missing` when it cannot be read.
Reply file_reply(const std::filesystem::path& path, std::string content_type, std::string_view missing);

// Case-insensitive (ASCII) substring test.
bool contains_ignoring_case(const std::string& text, const std::string& part);

// The query parameter `name` as a whole number; `fallback` when it is absent or no number.
int64_t integer_query(const RouteCall& call, std::string_view name, int64_t fallback);

}  // namespace vardant::fake
