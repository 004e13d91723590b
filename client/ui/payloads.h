#pragma once
// The record types the Qt signals of AppSignals carry, made known to Qt's
// meta-type system (QVariant, queued connections). Declared once, here.
#include <QMetaType>

#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/json.h"
#include "client/hotkeys/hotkey_events.h"
#include "client/ingestion/ingestion_events.h"
#include "client/notifications/notification_records.h"
#include "client/ocr/scan_records.h"
#include "client/updater/update_events.h"

Q_DECLARE_METATYPE(vardant::AuthState)
Q_DECLARE_METATYPE(vardant::api::ApiScopeErrorEvent)
Q_DECLARE_METATYPE(vardant::chat::SkillGainEvent)
Q_DECLARE_METATYPE(vardant::chat::CombatEvent)
Q_DECLARE_METATYPE(vardant::chat::LootGroup)
Q_DECLARE_METATYPE(vardant::chat::EnhancerBreakEvent)
Q_DECLARE_METATYPE(vardant::chat::TierIncreaseEvent)
Q_DECLARE_METATYPE(vardant::chat::GlobalEvent)
Q_DECLARE_METATYPE(vardant::chat::TradeChatMessage)
Q_DECLARE_METATYPE(vardant::chat::CatchupProgress)
Q_DECLARE_METATYPE(vardant::ocr::ScanProgress)
Q_DECLARE_METATYPE(vardant::ocr::SkillScanResult)
Q_DECLARE_METATYPE(vardant::ocr::SkillReading)
Q_DECLARE_METATYPE(vardant::hotkeys::HotkeyTriggered)
Q_DECLARE_METATYPE(vardant::updater::UpdateAvailable)
Q_DECLARE_METATYPE(vardant::updater::UpdateProgress)
Q_DECLARE_METATYPE(vardant::updater::UpdateReady)
Q_DECLARE_METATYPE(vardant::updater::UpdateError)
Q_DECLARE_METATYPE(vardant::notifications::Notification)
Q_DECLARE_METATYPE(vardant::ingestion::IngestionStatus)
Q_DECLARE_METATYPE(vardant::Json)
// The live settings object, not a copy: receivers read it through its getters.
Q_DECLARE_METATYPE(vardant::AppConfig*)

namespace vardant::ui {

// Registers the types above by name as well, so string-based lookups (the
// signals' normalised signatures use the alias "vardant::Json") find them.
// AppSignals calls it; calling it again does nothing more.
void register_payload_types();

}  // namespace vardant::ui
