/*
 * Makes the record types that signals carry known to Qt's meta-type system under their full names.
 * The first call of register_payload_types() does all the work; it has to come before any look-up
 * that relies on one of these names.
 */
#include "client/ui/payloads.h"

#include <mutex>

#include "client/core/config.h"

namespace vardant::ui {

void register_payload_types() {
    // call_once also covers calls from several threads: a second caller waits until the first has
    // finished, so every caller returns with the whole list registered.
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt finds a type by the text of its name, so each string carries the full namespace, as a
        // signal's signature must spell it. A misspelt one would still compile, and only the
        // look-up would fail.
        qRegisterMetaType<AuthState>("vardant::AuthState");
        qRegisterMetaType<api::ApiScopeErrorEvent>("vardant::api::ApiScopeErrorEvent");
        qRegisterMetaType<chat::SkillGainEvent>("vardant::chat::SkillGainEvent");
        qRegisterMetaType<chat::CombatEvent>("vardant::chat::CombatEvent");
        qRegisterMetaType<chat::LootGroup>("vardant::chat::LootGroup");
        qRegisterMetaType<chat::EnhancerBreakEvent>("vardant::chat::EnhancerBreakEvent");
        qRegisterMetaType<chat::TierIncreaseEvent>("vardant::chat::TierIncreaseEvent");
        qRegisterMetaType<chat::GlobalEvent>("vardant::chat::GlobalEvent");
        qRegisterMetaType<chat::TradeChatMessage>("vardant::chat::TradeChatMessage");
        qRegisterMetaType<chat::CatchupProgress>("vardant::chat::CatchupProgress");
        qRegisterMetaType<ocr::ScanProgress>("vardant::ocr::ScanProgress");
        qRegisterMetaType<ocr::SkillScanResult>("vardant::ocr::SkillScanResult");
        qRegisterMetaType<ocr::SkillReading>("vardant::ocr::SkillReading");
        qRegisterMetaType<hotkeys::HotkeyTriggered>("vardant::hotkeys::HotkeyTriggered");
        qRegisterMetaType<hunt::HuntSessionStart>("vardant::hunt::HuntSessionStart");
        qRegisterMetaType<hunt::HuntSessionRef>("vardant::hunt::HuntSessionRef");
        qRegisterMetaType<hunt::EncounterStarted>("vardant::hunt::EncounterStarted");
        qRegisterMetaType<hunt::MobEncounter>("vardant::hunt::MobEncounter");
        qRegisterMetaType<hunt::SessionSummary>("vardant::hunt::SessionSummary");
        qRegisterMetaType<hunt::HuntSummary>("vardant::hunt::HuntSummary");
        qRegisterMetaType<hunt::HuntSplit>("vardant::hunt::HuntSplit");
        qRegisterMetaType<hunt::SessionAutoTimeout>("vardant::hunt::SessionAutoTimeout");
        qRegisterMetaType<hunt::MobTargetReport>("vardant::hunt::MobTargetReport");
        qRegisterMetaType<hunt::ToolReport>("vardant::hunt::ToolReport");
        qRegisterMetaType<updater::UpdateAvailable>("vardant::updater::UpdateAvailable");
        qRegisterMetaType<updater::UpdateProgress>("vardant::updater::UpdateProgress");
        qRegisterMetaType<updater::UpdateReady>("vardant::updater::UpdateReady");
        qRegisterMetaType<updater::UpdateError>("vardant::updater::UpdateError");
        qRegisterMetaType<notifications::Notification>("vardant::notifications::Notification");
        qRegisterMetaType<ingestion::IngestionStatus>("vardant::ingestion::IngestionStatus");
        // The name given here is an alias, so Qt records it as a further name for the underlying
        // type.
        qRegisterMetaType<Json>("vardant::Json");
        // Only the address is copied, even in a queued delivery, so the AppConfig has to live
        // until the last receiver has run.
        qRegisterMetaType<AppConfig*>("vardant::AppConfig*");
    });
}

}  // namespace vardant::ui
