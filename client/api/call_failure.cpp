/*
 * Sorts an answer into success or one of three kinds of failure, words the failure for the user,
 * and keeps the last outcome of each client. Outcomes sit in a thread-local map keyed by the
 * owner's id, so recording and reading need no lock, and a thread sees only what it recorded
 * itself.
 */
#include "client/api/call_failure.h"

#include <atomic>
#include <unordered_map>

#include "client/api/json_answer.h"

namespace vardant::api {

namespace {

// Atomic because clients may be constructed on several threads at once; each fetch_add hands out a
// different id.
std::atomic<uint64_t> next_owner{1};

std::unordered_map<uint64_t, std::optional<CallFailure>>& failure_slots() {
    thread_local std::unordered_map<uint64_t, std::optional<CallFailure>> by_owner;
    return by_owner;
}

}  // namespace

// The order of the checks decides the kind: a refused status wins over the error text, and
// whatever is neither a status failure nor NOT_JSON counts as transport.
std::optional<CallFailure> failure_of(const JsonAnswer& answer) {
    if (answer.value) return std::nullopt;
    if (answer.status_failure()) return CallFailure{CallFailure::Kind::status, answer.status, answer.error};
    if (answer.error == NOT_JSON) return CallFailure{CallFailure::Kind::unreadable, 0, answer.error};
    return CallFailure{CallFailure::Kind::transport, 0, answer.error};
}

std::string failure_reason(const CallFailure& failure) {
    std::string text;
    switch (failure.kind) {
        case CallFailure::Kind::status:
            // A 429 reads "the service is busy (429 Too Many Requests)", a 401 "401 Unauthorized.
            // Please check your login."
            text += failure.status == 429 ? "the service is busy (" + failure.description + ")"
                                          : failure.description;
            if (failure.needs_login()) text += ". Please check your login.";
            break;
        case CallFailure::Kind::transport:
            text += "no answer from the service (" + failure.description + ")";
            break;
        case CallFailure::Kind::unreadable:
            text += "the service's answer could not be read";
            break;
    }
    return text;
}

std::string failure_message(std::string_view what, const CallFailure& failure) {
    return std::string(what) + ": " + failure_reason(failure);
}

CallFailures::CallFailures() : id_(next_owner.fetch_add(1)) {}

void CallFailures::record(std::optional<CallFailure> failure) const {
    // A success erases the slot, so the map holds only owners whose latest outcome on this thread
    // was a failure.
    if (!failure) {
        failure_slots().erase(id_);
        return;
    }
    failure_slots()[id_] = std::move(failure);
}

std::optional<CallFailure> CallFailures::last() const {
    const auto& by_owner = failure_slots();
    // find, unlike operator[], adds no slot for an owner that has none.
    const auto found = by_owner.find(id_);
    return found == by_owner.end() ? std::nullopt : found->second;
}

}  // namespace vardant::api
