#pragma once
// The record types the Qt signals of AppSignals carry, registered by name with
// Qt's meta-type system. Qt 6 knows every copyable type by itself; nothing
// here declares one with Q_DECLARE_METATYPE, which would give the type another
// meta-type in the files that see the declaration than in those that do not.
// AppConfig* travels as the live settings object, not a copy: receivers read
// it through its getters.
#include <QMetaType>

#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/json.h"
#include "client/hotkeys/hotkey_events.h"
#include "client/hunt/hunt_events.h"
#include "client/ingestion/ingestion_events.h"
#include "client/notifications/notification_records.h"
#include "client/ocr/scan_records.h"
#include "client/updater/update_events.h"

namespace vardant::ui {

// Registers the types above by name as well, so string-based lookups (the
// signals' normalised signatures use the alias "vardant::Json") find them.
// AppSignals calls it; calling it again does nothing more.
void register_payload_types();

}  // namespace vardant::ui
