/*
 * Passes the message to std::runtime_error and keeps the result codes and rollback flag beside it.
 */
#include "client/core/database/database_error.h"

namespace vardant {

DatabaseError::DatabaseError(int code, int extended_code, const std::string& message, bool rolled_back)
    : std::runtime_error(message), code_(code), extended_code_(extended_code), rolled_back_(rolled_back) {}

}  // namespace vardant
