#pragma once
#include <string>
#include <typeinfo>

namespace vardant {

// The text of the exception being handled: what() or "unknown error". Call it
// from a catch block.
std::string current_failure_text();

// The readable (demangled) name of a type, e.g. "std::runtime_error".
std::string type_name(const std::type_info& type);

}  // namespace vardant
