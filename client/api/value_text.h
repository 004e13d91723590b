#pragma once
// The text of an id or name handed to the site client: a text stays as it is,
// a number is written in its JSON form, so callers can pass ids straight from
// the service's records.
#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/json.h"

namespace vardant::api {

class ValueText {
public:
    ValueText(std::string_view text) : text_(text) {}
    ValueText(const std::string& text) : text_(text) {}
    ValueText(const char* text) : text_(text) {}
    ValueText(int value) : ValueText(static_cast<int64_t>(value)) {}
    ValueText(int64_t value);
    ValueText(const Json& value);

    const std::string& str() const { return text_; }

private:
    std::string text_;
};

}  // namespace vardant::api
