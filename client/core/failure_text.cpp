#include "client/core/failure_text.h"

#include <exception>

namespace vardant {

std::string current_failure_text() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace vardant
