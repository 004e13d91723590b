// The signal bridge: which signals exist and what they carry, and that a bus
// event reaches GUI-thread receivers once, on the GUI thread, unchanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/thread.h"
#include "client/hunt/hunt_payloads.h"
#include "client/ui/app_signals.h"
#include "tests/support/ui/qt_print.h"

namespace vardant::ui {
namespace {

// Field-by-field equality of the records that have no operator== of their own.
bool same(const AuthState& a, const AuthState& b) { return a == b; }
bool same(const Json& a, const Json& b) { return a == b; }
// Compares the addresses, not the settings behind them: config_changed carries a pointer, so
// unchanged means that the receiver gets the very object that was published.
bool same(AppConfig* a, AppConfig* b) { return a == b; }
bool same(const api::ApiScopeErrorEvent& a, const api::ApiScopeErrorEvent& b) {
    return a.endpoint == b.endpoint;
}
// The leading member, which the test record leaves as {}, takes no part in the comparison. The
// amounts are compared exactly, without a tolerance, because the bridge hands a record on and has
// nothing to recompute.
bool same(const chat::SkillGainEvent& a, const chat::SkillGainEvent& b) {
    return std::tie(a.skill_name, a.amount, a.is_attribute) ==
           std::tie(b.skill_name, b.amount, b.is_attribute);
}
bool same(const chat::CombatEvent& a, const chat::CombatEvent& b) {
    return std::tie(a.event_type, a.amount) == std::tie(b.event_type, b.amount);
}
// The sizes are compared first, so the index loop below stays in range for both vectors. As in the
// other chat records, the leading {} member is left out, both of the group and of its items.
bool same(const chat::LootGroup& a, const chat::LootGroup& b) {
    if (a.items.size() != b.items.size() || a.total_value_ped != b.total_value_ped) return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const auto& x = a.items[i];
        const auto& y = b.items[i];
        if (std::tie(x.item_name, x.quantity, x.value_ped) !=
            std::tie(y.item_name, y.quantity, y.value_ped)) {
            return false;
        }
    }
    return true;
}
bool same(const chat::EnhancerBreakEvent& a, const chat::EnhancerBreakEvent& b) {
    return std::tie(a.enhancer_name, a.item_name, a.remaining, a.shrapnel_ped) ==
           std::tie(b.enhancer_name, b.item_name, b.remaining, b.shrapnel_ped);
}
bool same(const chat::TierIncreaseEvent& a, const chat::TierIncreaseEvent& b) {
    return std::tie(a.item_name, a.tier) == std::tie(b.item_name, b.tier);
}
// Covers what the test record spells out, from the global type to the two flags. A field added to
// the event has to be added to both ties, or a loss of it on the way would go unnoticed.
bool same(const chat::GlobalEvent& a, const chat::GlobalEvent& b) {
    return std::tie(a.global_type, a.player_name, a.target_name, a.value, a.value_unit, a.location, a.is_hof,
                    a.is_ath) == std::tie(b.global_type, b.player_name, b.target_name, b.value, b.value_unit,
                                          b.location, b.is_hof, b.is_ath);
}
bool same(const chat::TradeChatMessage& a, const chat::TradeChatMessage& b) {
    return std::tie(a.channel, a.username, a.message) == std::tie(b.channel, b.username, b.message);
}
bool same(const chat::CatchupProgress& a, const chat::CatchupProgress& b) {
    return std::tie(a.parsed, a.total) == std::tie(b.parsed, b.total);
}
// The OCR records are compared through to_json(), which also covers nested readings and optional
// parts without listing them here. A field that to_json() leaves out is not compared.
bool same(const ocr::SkillReading& a, const ocr::SkillReading& b) { return a.to_json() == b.to_json(); }
bool same(const ocr::ScanProgress& a, const ocr::ScanProgress& b) { return a.to_json() == b.to_json(); }
bool same(const ocr::SkillScanResult& a, const ocr::SkillScanResult& b) { return a.to_json() == b.to_json(); }
bool same(const hotkeys::HotkeyTriggered& a, const hotkeys::HotkeyTriggered& b) {
    return a.action == b.action;
}
bool same(const updater::UpdateAvailable& a, const updater::UpdateAvailable& b) {
    return std::tie(a.version, a.current_version, a.download_size, a.file_count, a.changelog) ==
           std::tie(b.version, b.current_version, b.download_size, b.file_count, b.changelog);
}
bool same(const updater::UpdateProgress& a, const updater::UpdateProgress& b) {
    return std::tie(a.downloaded, a.total, a.current_file) == std::tie(b.downloaded, b.total, b.current_file);
}
bool same(const updater::UpdateReady& a, const updater::UpdateReady& b) { return a.version == b.version; }
bool same(const updater::UpdateError& a, const updater::UpdateError& b) {
    return std::tie(a.error, a.critical) == std::tie(b.error, b.critical);
}
bool same(const notifications::Notification& a, const notifications::Notification& b) {
    return std::tie(a.id, a.source, a.title, a.body, a.priority, a.metadata, a.server_id) ==
           std::tie(b.id, b.source, b.title, b.body, b.priority, b.metadata, b.server_id);
}
bool same(const ingestion::IngestionStatus& a, const ingestion::IngestionStatus& b) {
    return a.pending == b.pending;
}
// The hunt records, by their JSON forms.
template <class Record>
requires requires(const Record& record) { hunt::to_dict(record); }
// Takes part only for types that hunt::to_dict accepts; for a type with its own exact overload
// above, that overload wins over the template. New overloads belong above bridged(): ordinary
// lookup from inside a template sees what is declared before it, and argument-dependent lookup
// searches the record's own namespace, not this one.
bool same(const Record& a, const Record& b) { return hunt::to_dict(a) == hunt::to_dict(b); }

// What one receiver saw of one event.
struct Delivery {
    // Calls received so far. It has to be checked along with the two flags, which are still true
    // when nothing has arrived at all.
    int count = 0;
    // Both flags start true and can only turn false, so a single wrong call marks the whole
    // delivery even if later calls are right.
    bool on_gui_thread = true;
    bool equal = true;
};

// Runs inside the receiver's slot, so the current thread is the one the signal was delivered on.
// The counter is a plain int without a lock, because the calls are expected on the thread of the
// application object, where the test reads it too.
void note(Delivery& delivery) {
    ++delivery.count;
    delivery.on_gui_thread = delivery.on_gui_thread && QThread::currentThread() == qApp->thread();
}

// One bridged event: its signal, the record type it carries (none for an
// event without payload), a publish of a distinctive record, and a receiver
// that compares what arrives with that record.
struct BridgeCase {
    // The name as declared in AppSignals: signal_named() looks it up, and the tests use it to
    // label failures of this case.
    std::string signal;
    std::optional<QMetaType> record_type;
    // Holds its own copies of the event descriptor and the record, so it can be called from a
    // worker thread and more than once.
    std::function<void(EventBus&)> publish;
    // Keeps a reference to the Delivery, which must therefore live as long as the signal can still
    // reach the receiver. Each call adds a further connection; two calls with the same receiver
    // give two independent deliveries.
    std::function<void(AppSignals&, QObject&, Delivery&)> connect;
};

// The record type is deduced from both the descriptor and the record, so a case that mixes two
// types does not compile. The signal's argument is deduced separately, which lets the signal take
// the record by value or by const reference.
template <class T, class Arg>
BridgeCase bridged(const char* signal, Event<T> event, void (AppSignals::*emitter)(Arg), T record) {
    return {signal, QMetaType::fromType<T>(), [event, record](EventBus& bus) { bus.publish(event, record); },
            [emitter, record](AppSignals& bridge, QObject& receiver, Delivery& delivery) {
                // The receiver is the context object, so with the default connection type Qt runs
                // the lambda on the receiver's thread: directly when the signal is emitted there,
                // otherwise through that thread's event queue. Without the context, the lambda
                // would run on the emitting thread.
                QObject::connect(&bridge, emitter, &receiver, [&delivery, record](const T& got) {
                    note(delivery);
                    delivery.equal = delivery.equal && same(got, record);
                });
            }};
}

// The variant for events without payload. With no record there is nothing to compare, so
// Delivery::equal keeps its initial true and the count and thread checks carry the test.
BridgeCase bridged(const char* signal, Event<void> event, void (AppSignals::*emitter)()) {
    return {signal, std::nullopt, [event](EventBus& bus) { bus.publish(event); },
            [emitter](AppSignals& bridge, QObject& receiver, Delivery& delivery) {
                QObject::connect(&bridge, emitter, &receiver, [&delivery] { note(delivery); });
            }};
}

// One static object, because same() compares addresses: bridge_cases() is built anew in several
// tests, and the published pointer must stay valid and equal throughout.
AppConfig& settings() {
    static AppConfig config;
    return config;
}

// Builds a fresh list on each call, in the order in which AppSignals declares the signals, less
// the three that WidgetSignalsCarryPlainValues checks. The records carry values that differ from a
// default-constructed one, so a bridge that emitted an empty record would fail the comparison.
std::vector<BridgeCase> bridge_cases() {
    using S = AppSignals;
    // Used twice below: alone for skill_scanned and nested in the result for ocr_complete.
    ocr::SkillReading reading;
    reading.skill_name = "Aim";
    reading.rank = "Expert";
    reading.current_points = 1234.5;
    notifications::Notification notice;
    notice.id = "n-1";
    notice.source = "system";
    // Markup in the title, as in the trade message further down, shows that the bridge passes text
    // through without escaping or stripping it.
    notice.title = "<b>Title</b>";
    notice.body = "Body";
    notice.metadata = Json{{"k", 1}};
    notice.server_id = 77;
    return {
        bridged("auth_state_changed", auth_state_changed_event, &S::auth_state_changed,
                AuthState{true, "tester", "9b2f4c1d", 12, {"profile"}}),
        bridged("api_scope_error", api::api_scope_error_event, &S::api_scope_error,
                api::ApiScopeErrorEvent{"skills/upload"}),
        bridged("skill_gain", chat::skill_gain_event, &S::skill_gain,
                chat::SkillGainEvent{{}, "Rifle", 0.25, true}),
        bridged("combat_event", chat::combat_event, &S::combat_event,
                chat::CombatEvent{{}, chat::MessageType::CRITICAL_HIT, 12.5}),
        bridged("loot_group", chat::loot_group_event, &S::loot_group,
                chat::LootGroup{{}, {chat::LootItem{{}, "Shrapnel", 100, 1.0}}, 1.0}),
        bridged("enhancer_break", chat::enhancer_break_event, &S::enhancer_break,
                chat::EnhancerBreakEvent{{}, "Damage Enhancer I", "Rifle", 5, 0.8}),
        bridged("tier_increase", chat::tier_increase_event, &S::tier_increase,
                chat::TierIncreaseEvent{{}, "Rifle", 1.2}),
        bridged("global_event", chat::global_event, &S::global_event,
                chat::GlobalEvent{
                    {}, chat::GlobalType::CRAFT, "Maker", "Armor", 55, "PED", "Calypso", true, false}),
        bridged("trade_chat", chat::trade_chat_event, &S::trade_chat,
                chat::TradeChatMessage{{}, "#trade", "Seller", "WTS <i>x</i>"}),
        bridged("ocr_progress", ocr::ocr_progress_event, &S::ocr_progress,
                ocr::ScanProgress{100, 42, "Combat", 3, 9, {"Aim"}}),
        bridged("ocr_complete", ocr::ocr_complete_event, &S::ocr_complete,
                ocr::SkillScanResult{{reading}, {"Dodge"}, std::nullopt, std::nullopt, 100, 99}),
        bridged("skill_scanned", ocr::skill_scanned_event, &S::skill_scanned, reading),
        bridged("ocr_page_changed", ocr::ocr_page_changed_event, &S::ocr_page_changed),
        bridged("skills_uploaded", skills_uploaded_event, &S::skills_uploaded),
        bridged("skills_upload_failed", skills_upload_failed_event, &S::skills_upload_failed),
        bridged("hunt_session_started", hunt::hunt_session_started_event, &S::hunt_session_started,
                hunt::HuntSessionStart{.session_id = "1"}),
        bridged("hunt_session_stopped", hunt::hunt_session_stopped_event, &S::hunt_session_stopped,
                hunt::HuntSessionRef{"2"}),
        bridged("hunt_encounter_started", hunt::hunt_encounter_started_event, &S::hunt_encounter_started,
                hunt::EncounterStarted{"Atrox", "chat"}),
        bridged("hunt_encounter_ended", hunt::hunt_encounter_ended_event, &S::hunt_encounter_ended,
                [] {
                    // Built in a lambda that is called on the spot, because one member is assigned
                    // and the others keep their defaults.
                    hunt::MobEncounter encounter;
                    encounter.id = "4";
                    return encounter;
                }()),
        bridged("hunt_session_updated", hunt::hunt_session_updated_event, &S::hunt_session_updated,
                hunt::SessionSummary{.kills = 5}),
        bridged("hunt_started", hunt::hunt_started_event, &S::hunt_started, hunt::HuntSummary{.id = "6"}),
        bridged("hunt_ended", hunt::hunt_ended_event, &S::hunt_ended, hunt::HuntSummary{.id = "7"}),
        bridged("hunt_split", hunt::hunt_split_event, &S::hunt_split,
                hunt::HuntSplit{"mob", "Atrox", "Daikiba"}),
        bridged("session_auto_timeout", hunt::session_auto_timeout_event, &S::session_auto_timeout,
                hunt::SessionAutoTimeout{"9", 1800}),
        bridged("mob_target_changed", hunt::mob_target_changed_event, &S::mob_target_changed,
                hunt::MobTargetReport{"Atrox Young"}),
        bridged("active_tool_changed", hunt::active_tool_changed_event, &S::active_tool_changed,
                hunt::ToolReport{"Opalo"}),
        bridged("config_changed", config_changed_event, &S::config_changed, &settings()),
        bridged("hotkey_triggered", hotkeys::hotkey_triggered_event, &S::hotkey_triggered,
                hotkeys::HotkeyTriggered{"toggle_overlay"}),
        bridged("catchup_complete", chat::catchup_complete_event, &S::catchup_complete),
        bridged("catchup_progress", chat::catchup_progress_event, &S::catchup_progress,
                chat::CatchupProgress{1, 3}),
        bridged("update_available", updater::update_available_event, &S::update_available,
                updater::UpdateAvailable{"1.5.0", "1.4.0", 1536, 3, Json::array({"notes"})}),
        bridged("update_progress", updater::update_progress_event, &S::update_progress,
                updater::UpdateProgress{4, 10, "vardant"}),
        bridged("update_ready", updater::update_ready_event, &S::update_ready, updater::UpdateReady{"1.5.0"}),
        bridged("update_error", updater::update_error_event, &S::update_error,
                updater::UpdateError{"boom", true}),
        bridged("notification", notifications::notification_event, &S::notification, notice),
        bridged("trade_request", api::trade_request_event, &S::trade_request, Json{{"id", 10}}),
        bridged("ingested_global", ingestion::ingested_global_event, &S::ingested_global, Json{{"id", 11}}),
        bridged("ingested_trade", ingestion::ingested_trade_event, &S::ingested_trade, Json{{"id", 12}}),
        bridged("ingestion_status", ingestion::ingestion_status_event, &S::ingestion_status,
                ingestion::IngestionStatus{5}),
    };
}

// Lists the signals from Qt's meta-object in declaration order. Starting at methodOffset() skips
// what is inherited from QObject, such as destroyed(), and the type filter drops slots and
// invokable methods. A signal with default arguments would show up once for each form it can be
// called in.
std::vector<QMetaMethod> declared_signals() {
    const QMetaObject& meta = AppSignals::staticMetaObject;
    std::vector<QMetaMethod> result;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal) result.push_back(meta.method(i));
    }
    return result;
}

// Returns the first signal of that name, so overloads of one name could not be told apart here. An
// unknown name gives nullopt, which callers have to check before using the result.
std::optional<QMetaMethod> signal_named(const std::string& name) {
    for (const QMetaMethod& method : declared_signals()) {
        if (method.name().toStdString() == name) return method;
    }
    return std::nullopt;
}

// A bus bridged to a fresh AppSignals, and a receiver on the GUI thread.
struct Wired {
    // The members are constructed before this body runs, so the bus and the bridge both exist when
    // they are wired, although they are declared further down.
    Wired() { wire_signals(bridge, bus); }
    // Declared first and so destroyed last: the bridge drops its subscriptions when it ends and
    // needs the bus to be alive for that. The receiver goes before both.
    EventBus bus;
    AppSignals bridge;
    QObject receiver;
};

// Compares the whole list at once, so a signal that is added, removed, renamed or moved fails the
// test and this list has to be changed with it.
TEST(AppSignalsDeclaration, HasTheFortyTwoSignalsInOrder) {
    const std::vector<std::string> expected = {
        "auth_state_changed",   "api_scope_error",      "skill_gain",
        "combat_event",         "loot_group",           "enhancer_break",
        "tier_increase",        "global_event",         "trade_chat",
        "ocr_progress",         "ocr_complete",         "skill_scanned",
        "ocr_page_changed",     "skills_uploaded",      "skills_upload_failed",
        "hunt_session_started", "hunt_session_stopped", "hunt_encounter_started",
        "hunt_encounter_ended", "hunt_session_updated", "hunt_started",
        "hunt_ended",           "hunt_split",           "session_auto_timeout",
        "mob_target_changed",   "active_tool_changed",  "config_changed",
        "hotkey_triggered",     "catchup_complete",     "catchup_progress",
        "new_news_post",        "update_available",     "update_progress",
        "update_ready",         "update_error",         "notification",
        "trade_request",        "ingested_global",      "ingested_trade",
        "ingestion_status",     "inventory_open_wiki",  "open_entity_overlay"};
    std::vector<std::string> actual;
    for (const QMetaMethod& method : declared_signals()) actual.push_back(method.name().toStdString());
    EXPECT_EQ(actual, expected);
}

TEST(AppSignalsDeclaration, EachBusSignalCarriesItsDescriptorsRecordType) {
    const auto cases = bridge_cases();
    // 42 declared signals less the 3 that are not bridged here leaves 39. A bridged signal added
    // to AppSignals without a case is caught by this count once the numbers are brought up to
    // date.
    ASSERT_EQ(cases.size(), 39u);
    for (const BridgeCase& c : cases) {
        SCOPED_TRACE(c.signal);
        const auto method = signal_named(c.signal);
        ASSERT_TRUE(method.has_value());
        // An event without payload must map to a signal without parameters; there is no type to
        // compare then.
        if (!c.record_type) {
            EXPECT_EQ(method->parameterCount(), 0);
            continue;
        }
        ASSERT_EQ(method->parameterCount(), 1);
        // Compares the types themselves rather than their spelling. Qt normalizes a const
        // reference parameter to its plain type, so a signal that takes const T& still matches the
        // type of T.
        EXPECT_EQ(method->parameterMetaType(0), *c.record_type);
    }
}

TEST(AppSignalsDeclaration, WidgetSignalsCarryPlainValues) {
    // methodSignature() gives the normalized form, in which a const QString& parameter reads as
    // QString.
    EXPECT_EQ(signal_named("new_news_post")->methodSignature(), "new_news_post(QString,QString)");
    EXPECT_EQ(signal_named("inventory_open_wiki")->methodSignature(),
              "inventory_open_wiki(int,QString,QString)");
    const auto entity = signal_named("open_entity_overlay");
    ASSERT_EQ(entity->parameterCount(), 1);
    // Checked by type, not by signature text, so the name under which the header spells Json does
    // not matter.
    EXPECT_EQ(entity->parameterMetaType(0), QMetaType::fromType<Json>());
}

TEST(AppSignalsBridge, WorkerPublishReachesEachGuiReceiverOnceOnTheGuiThread) {
    for (const BridgeCase& c : bridge_cases()) {
        SCOPED_TRACE(c.signal);
        Wired w;
        // Two connections to the same receiver, to show that each gets its own call and neither
        // takes it from the other.
        Delivery first, second;
        c.connect(w.bridge, w.receiver, first);
        c.connect(w.bridge, w.receiver, second);

        // The worker is joined before the GUI thread handles any events. The publish must
        // therefore return without waiting for the receivers; a blocking delivery would hang here.
        ThreadHandle publisher = start_thread("publisher", [&] { c.publish(w.bus); });
        publisher.join();
        // Runs the event loop until both deliveries have arrived, or fails after Qt's default
        // timeout. Waiting for "more than zero" and checking for exactly one afterwards lets a
        // duplicate show up as a count of 2 instead of going unseen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.count > 0 && second.count > 0; }));
        // Everything the publish posted is in the queue by now: one pass delivers any extra call.
        QCoreApplication::processEvents();

        for (const Delivery* delivery : {&first, &second}) {
            EXPECT_EQ(delivery->count, 1);
            EXPECT_TRUE(delivery->on_gui_thread);
            EXPECT_TRUE(delivery->equal);
        }

        // No replay for a receiver that connects after the emission.
        Delivery late;
        // Connected after the queue has been drained. A bridge that stored the last record and
        // sent it to newcomers would bring this count to 1.
        c.connect(w.bridge, w.receiver, late);
        QCoreApplication::processEvents();
        EXPECT_EQ(late.count, 0);
    }
}

TEST(AppSignalsBridge, GuiThreadPublishIsDeliveredBeforePublishReturns) {
    for (const BridgeCase& c : bridge_cases()) {
        SCOPED_TRACE(c.signal);
        Wired w;
        Delivery delivery;
        c.connect(w.bridge, w.receiver, delivery);
        // No events are processed between this call and the checks, so a delivery that went
        // through the event queue would still leave the count at 0. Callers on the GUI thread can
        // rely on receivers having run when publish returns.
        c.publish(w.bus);
        EXPECT_EQ(delivery.count, 1);
        EXPECT_TRUE(delivery.equal);
    }
}

TEST(AppSignalsBridge, WiringTwiceBridgesOnceAndEndsWithTheSignalsObject) {
    // Lives outside the inner scope so that it outlasts the bridge and its subscriber counts can
    // be read afterwards.
    EventBus bus;
    {
        AppSignals bridge;
        wire_signals(bridge, bus);
        // The repeated call must not subscribe again. With two subscriptions, each publish would
        // emit the signal twice, and the completion count below would be 2.
        wire_signals(bridge, bus);
        EXPECT_EQ(bus.subscriber_count(chat::catchup_complete_event), 1u);
        EXPECT_EQ(bus.subscriber_count(hunt::hunt_split_event), 1u);
        QObject receiver;
        int completions = 0;
        QObject::connect(&bridge, &AppSignals::catchup_complete, &receiver, [&] { ++completions; });
        bus.publish(chat::catchup_complete_event);
        EXPECT_EQ(completions, 1);
    }
    // The end of the scope destroyed the bridge, and its subscriptions must have gone with it; one
    // left behind would call into a dead object on the next publish.
    EXPECT_EQ(bus.subscriber_count(chat::catchup_complete_event), 0u);
    // A publish after the bridge ended reaches nothing and breaks nothing.
    bus.publish(chat::catchup_complete_event);
}

}  // namespace
}  // namespace vardant::ui
