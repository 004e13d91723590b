/*
 * Connects the bus to Qt by turning each published event into the emission of one AppSignals
 * signal. wire_signals builds the subscriptions through bridge, whose callbacks hold a plain
 * pointer to the AppSignals object, and stores them in that object's bridge_. The pointer is valid
 * only while those subscriptions end before the object does, which the destructor ensures. A new
 * event needs a signal in the class and a line in wire_signals.
 */
#include "client/ui/app_signals.h"

#include "client/core/config.h"
#include "client/core/constants.h"

namespace vardant::ui {

namespace {

// One bus callback that emits `signal` with the record (or without argument).
template <class T, class Signal>
Subscription bridge(EventBus& bus, const Event<T>& event, AppSignals* target, Signal signal) {
    // The choice is made at compile time: for an event without a record the other branch, with its
    // `const T&` parameter, would not compile, since a reference to void does not exist.
    if constexpr (std::is_void_v<T>) {
        return Subscription(bus, event, [target, signal] { (target->*signal)(); });
    } else {
        // The record is passed on by reference. Receivers called directly see the publisher's
        // object during the call, while Qt copies it for a queued receiver before the emission
        // returns, so the reference need not outlive the callback.
        return Subscription(bus, event, [target, signal](const T& record) { (target->*signal)(record); });
    }
}

}  // namespace

// Qt must know an argument's type to copy it into a queued call, so registration happens here,
// before wire_signals can bridge any event to this object.
AppSignals::AppSignals(QObject* parent) : QObject(parent) { register_payload_types(); }

// The callbacks keep nothing alive, so they must be gone before any part of the object is torn
// down.
AppSignals::~AppSignals() {
    // Ends every bridge callback (and waits for one running on a worker)
    // while the signals can still be emitted.
    bridge_.clear();
}

void wire_signals(AppSignals& app_signals, EventBus& bus) {
    // The old subscriptions go first; if they overlapped with the new ones, an event published in
    // between would be emitted twice. An event published during the gap is not emitted at all.
    app_signals.bridge_.clear();
    AppSignals* s = &app_signals;
    // Collected locally: if a subscription throws, the ones already made are released with this
    // vector and bridge_ stays empty.
    std::vector<Subscription> subs;
    // Matches the number of lines below. It only spares reallocations, so a wrong count would not
    // break the wiring.
    subs.reserve(39);
    subs.push_back(bridge(bus, auth_state_changed_event, s, &AppSignals::auth_state_changed));
    subs.push_back(bridge(bus, api::api_scope_error_event, s, &AppSignals::api_scope_error));
    subs.push_back(bridge(bus, chat::skill_gain_event, s, &AppSignals::skill_gain));
    subs.push_back(bridge(bus, chat::combat_event, s, &AppSignals::combat_event));
    subs.push_back(bridge(bus, chat::loot_group_event, s, &AppSignals::loot_group));
    subs.push_back(bridge(bus, chat::enhancer_break_event, s, &AppSignals::enhancer_break));
    subs.push_back(bridge(bus, chat::tier_increase_event, s, &AppSignals::tier_increase));
    subs.push_back(bridge(bus, chat::global_event, s, &AppSignals::global_event));
    subs.push_back(bridge(bus, chat::trade_chat_event, s, &AppSignals::trade_chat));
    subs.push_back(bridge(bus, ocr::ocr_progress_event, s, &AppSignals::ocr_progress));
    subs.push_back(bridge(bus, ocr::ocr_complete_event, s, &AppSignals::ocr_complete));
    subs.push_back(bridge(bus, ocr::skill_scanned_event, s, &AppSignals::skill_scanned));
    // This signal takes no argument, so its event must be one without a record, as with the two
    // upload signals and catchup_complete.
    subs.push_back(bridge(bus, ocr::ocr_page_changed_event, s, &AppSignals::ocr_page_changed));
    subs.push_back(bridge(bus, skills_uploaded_event, s, &AppSignals::skills_uploaded));
    subs.push_back(bridge(bus, skills_upload_failed_event, s, &AppSignals::skills_upload_failed));
    subs.push_back(bridge(bus, hunt::hunt_session_started_event, s, &AppSignals::hunt_session_started));
    subs.push_back(bridge(bus, hunt::hunt_session_stopped_event, s, &AppSignals::hunt_session_stopped));
    subs.push_back(bridge(bus, hunt::hunt_encounter_started_event, s, &AppSignals::hunt_encounter_started));
    subs.push_back(bridge(bus, hunt::hunt_encounter_ended_event, s, &AppSignals::hunt_encounter_ended));
    subs.push_back(bridge(bus, hunt::hunt_session_updated_event, s, &AppSignals::hunt_session_updated));
    // The compiler rejects a signal that cannot take the event's record, but hunt_started and
    // hunt_ended take the same type, as do the three Json signals further down. Swapping such a
    // pair would compile, so check the names by eye.
    subs.push_back(bridge(bus, hunt::hunt_started_event, s, &AppSignals::hunt_started));
    subs.push_back(bridge(bus, hunt::hunt_ended_event, s, &AppSignals::hunt_ended));
    subs.push_back(bridge(bus, hunt::hunt_split_event, s, &AppSignals::hunt_split));
    subs.push_back(bridge(bus, hunt::session_auto_timeout_event, s, &AppSignals::session_auto_timeout));
    subs.push_back(bridge(bus, hunt::mob_target_changed_event, s, &AppSignals::mob_target_changed));
    subs.push_back(bridge(bus, hunt::active_tool_changed_event, s, &AppSignals::active_tool_changed));
    subs.push_back(bridge(bus, config_changed_event, s, &AppSignals::config_changed));
    subs.push_back(bridge(bus, hotkeys::hotkey_triggered_event, s, &AppSignals::hotkey_triggered));
    subs.push_back(bridge(bus, chat::catchup_complete_event, s, &AppSignals::catchup_complete));
    subs.push_back(bridge(bus, chat::catchup_progress_event, s, &AppSignals::catchup_progress));
    subs.push_back(bridge(bus, updater::update_available_event, s, &AppSignals::update_available));
    subs.push_back(bridge(bus, updater::update_progress_event, s, &AppSignals::update_progress));
    subs.push_back(bridge(bus, updater::update_ready_event, s, &AppSignals::update_ready));
    subs.push_back(bridge(bus, updater::update_error_event, s, &AppSignals::update_error));
    subs.push_back(bridge(bus, notifications::notification_event, s, &AppSignals::notification));
    subs.push_back(bridge(bus, api::trade_request_event, s, &AppSignals::trade_request));
    subs.push_back(bridge(bus, ingestion::ingested_global_event, s, &AppSignals::ingested_global));
    subs.push_back(bridge(bus, ingestion::ingested_trade_event, s, &AppSignals::ingested_trade));
    subs.push_back(bridge(bus, ingestion::ingestion_status_event, s, &AppSignals::ingestion_status));
    // Moving the vector hands over its storage, so the subscriptions themselves stay where they
    // are while callbacks may already be running.
    app_signals.bridge_ = std::move(subs);
}

}  // namespace vardant::ui
