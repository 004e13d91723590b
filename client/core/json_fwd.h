#pragma once
// The program's JSON type, declared only: for headers that pass values on
// without reading them. client/core/json.h completes it.
#include <nlohmann/json_fwd.hpp>

namespace vardant {

// In a namespace of its own: a Json argument makes a call look in the
// namespaces of Json's template arguments, and functions of the program
// named like a module's own would then clash with them.
namespace json_storage {
template <class Key, class T, class IgnoredLess, class Allocator>
struct JsonMembers;
}  // namespace json_storage

// Keeps key order and the integer/fraction kind of numbers.
using Json = nlohmann::basic_json<json_storage::JsonMembers>;

}  // namespace vardant
