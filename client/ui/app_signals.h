#pragma once
// The Qt side of the event bus. Bus callbacks run on the publishing thread;
// widgets live on the GUI thread. AppSignals has one Qt signal per bus event
// the user interface cares about, carrying the event's typed record, and
// wire_signals() subscribes one bus callback per event that emits it. Qt then
// queues the call to GUI-thread receivers when a worker published, and calls
// them directly, inside publish(), when the GUI thread did. Three more
// signals carry calls between widgets that have no bus event.
//
// Records are values no publisher changes after publishing, so every queued
// copy equals what was published. config_changed carries the live settings
// object itself.
//
// Create AppSignals on the GUI thread, after the bus and before every widget
// that connects to it. It keeps the bridge's subscriptions: they end, with the
// barrier of Subscription, when it is destroyed, so the bus must outlive it.
#include <vector>

#include <QObject>
#include <QString>

#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/hotkeys/hotkey_events.h"
#include "client/hunt/hunt_events.h"
#include "client/ingestion/ingestion_events.h"
#include "client/notifications/notification_records.h"
#include "client/ocr/scan_records.h"
#include "client/ui/payloads.h"
#include "client/updater/update_events.h"

namespace vardant::ui {

class AppSignals : public QObject {
    Q_OBJECT

public:
    explicit AppSignals(QObject* parent = nullptr);
    ~AppSignals() override;

Q_SIGNALS:
    void auth_state_changed(const vardant::AuthState& state);
    void api_scope_error(const vardant::api::ApiScopeErrorEvent& error);
    void skill_gain(const vardant::chat::SkillGainEvent& gain);
    void combat_event(const vardant::chat::CombatEvent& event);
    void loot_group(const vardant::chat::LootGroup& group);
    void enhancer_break(const vardant::chat::EnhancerBreakEvent& event);
    void tier_increase(const vardant::chat::TierIncreaseEvent& event);
    void global_event(const vardant::chat::GlobalEvent& event);
    void trade_chat(const vardant::chat::TradeChatMessage& message);
    void ocr_progress(const vardant::ocr::ScanProgress& progress);
    void ocr_complete(const vardant::ocr::SkillScanResult& result);
    void skill_scanned(const vardant::ocr::SkillReading& reading);
    void ocr_page_changed();
    void skills_uploaded();
    void skills_upload_failed();
    void hunt_session_started(const vardant::hunt::HuntSessionStart& session);
    void hunt_session_stopped(const vardant::hunt::HuntSessionRef& session);
    void hunt_encounter_started(const vardant::hunt::EncounterStarted& encounter);
    void hunt_encounter_ended(const vardant::hunt::MobEncounter& encounter);
    void hunt_session_updated(const vardant::hunt::SessionSummary& summary);
    void hunt_started(const vardant::hunt::HuntSummary& hunt);
    void hunt_ended(const vardant::hunt::HuntSummary& hunt);
    void hunt_split(const vardant::hunt::HuntSplit& split);
    void session_auto_timeout(const vardant::hunt::SessionAutoTimeout& timeout);
    void mob_target_changed(const vardant::hunt::MobTargetReport& target);
    void active_tool_changed(const vardant::hunt::ToolReport& tool);
    void config_changed(vardant::AppConfig* config);
    void hotkey_triggered(const vardant::hotkeys::HotkeyTriggered& hotkey);
    void catchup_complete();
    void catchup_progress(const vardant::chat::CatchupProgress& progress);
    // Emitted by the dashboard for each news post it had not seen before.
    void new_news_post(const QString& title, const QString& summary);
    void update_available(const vardant::updater::UpdateAvailable& update);
    void update_progress(const vardant::updater::UpdateProgress& progress);
    void update_ready(const vardant::updater::UpdateReady& ready);
    void update_error(const vardant::updater::UpdateError& error);
    void notification(const vardant::notifications::Notification& notification);
    void trade_request(const vardant::Json& request);
    void ingested_global(const vardant::Json& global);
    void ingested_trade(const vardant::Json& trade);
    void ingestion_status(const vardant::ingestion::IngestionStatus& status);
    // Emitted by the inventory page: open the wiki at this item.
    void inventory_open_wiki(int item_id, const QString& item_type, const QString& item_name);
    // Emitted by the exchange page: an entity reference with "Name" and "Type".
    void open_entity_overlay(const vardant::Json& entity);

private:
    friend void wire_signals(AppSignals& app_signals, EventBus& bus);
    std::vector<Subscription> bridge_;
};

// Subscribes, for each of the 39 bus events of AppSignals, one callback that
// emits the matching signal with the published record. Calling it again
// replaces the earlier subscriptions (each event is bridged once). The
// subscriptions live in `app_signals` and end with it.
void wire_signals(AppSignals& app_signals, EventBus& bus);

}  // namespace vardant::ui
