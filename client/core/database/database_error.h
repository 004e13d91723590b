#pragma once
// The one failure type of the local database.
#include <stdexcept>
#include <string>

namespace vardant {

class DatabaseError : public std::runtime_error {
public:
    // `code` is SQLite's primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...),
    // `extended_code` its extended form. `rolled_back` tells whether SQLite
    // itself rolled back the transaction that was open when the failure came
    // (after SQLITE_FULL, IOERR, BUSY, NOMEM or INTERRUPT it may): the writes
    // left pending by earlier operations of a batch are then gone too.
    DatabaseError(int code, int extended_code, const std::string& message, bool rolled_back = false);
    DatabaseError(int code, const std::string& message) : DatabaseError(code, code, message, false) {}

    int code() const { return code_; }
    int extended_code() const { return extended_code_; }
    bool rolled_back() const { return rolled_back_; }

private:
    int code_;
    int extended_code_;
    bool rolled_back_;
};

}  // namespace vardant
