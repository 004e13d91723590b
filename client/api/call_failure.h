#pragma once
// Why a web call failed, carried beside its answer. The clients keep
// answering as they always did (nothing, false, an empty list, the last
// cached copy), so callers that rely on that answer are unchanged; a caller
// that must tell a failure from "nothing there" asks the client for its last
// failure right after the call, on the same thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardant::api {

struct JsonAnswer;

struct CallFailure {
    enum class Kind {
        status,      // the service answered 400 or more
        transport,   // no response: refused, dropped or timed out
        unreadable,  // a response whose body is not what was asked for (an HTML page)
    };
    Kind kind = Kind::transport;
    // The status of a refused request; 0 for the other kinds.
    int status = 0;
    // "503 Service Unavailable", the transport's text, or why the body could not be read.
    std::string description;

    // 401 or 403: signing in again may help; no other failure says so.
    bool needs_login() const { return kind == Kind::status && (status == 401 || status == 403); }
};

// Nothing for an answer that holds a value.
std::optional<CallFailure> failure_of(const JsonAnswer& answer);

// Why, in words a player understands, with a hint to check the sign-in only
// for 401 and 403: "503 Service Unavailable", "no answer from the service (…)".
std::string failure_reason(const CallFailure& failure);
// The line shown to the user: "{what}: {reason}".
std::string failure_message(std::string_view what, const CallFailure& failure);

// The last outcome of one client's calls, kept per thread. Each call records
// its outcome, success included, so a reader never sees an older call's failure.
class CallFailures {
public:
    CallFailures();
    CallFailures(const CallFailures&) = delete;
    CallFailures& operator=(const CallFailures&) = delete;

    void record(std::optional<CallFailure> failure) const;
    // The failure of the last call this thread made through the owner; nothing after a success.
    std::optional<CallFailure> last() const;

private:
    // Never reused, unlike an address, so a new client never reads an old one's slot.
    const uint64_t id_;
};

}  // namespace vardant::api
