/*
 * Gives every bus event one spelling, as compile-time views over string literals. Each name stands
 * in two places, once as a constant and once in ALL_EVENT_NAMES at the end, in the same order. The
 * compiler does not tie the two together: a new event needs both, or code that walks the array
 * will not see it. Three names also have an Event<void> descriptor built from the constant, so
 * those descriptors must stay below the constants. A few game and overlay values sit between the
 * descriptors and the array.
 */
#pragma once
// The names of every bus event and the shared game and overlay constants.
// Publishers and subscribers never write an event name as a literal.
#include <string_view>

#include "client/core/chat_patterns.h"
#include "client/core/event.h"
#include "client/core/json.h"

namespace vardant {

// The value is the constant's name without EVENT_, in lower case, and the same holds down the
// list. Values must stay distinct, since two constants with equal text would be one event to code
// that compares names. The views point at literals, so they remain valid for the whole run.
inline constexpr std::string_view EVENT_SKILL_GAIN = "skill_gain";
inline constexpr std::string_view EVENT_COMBAT = "combat";
inline constexpr std::string_view EVENT_LOOT_GROUP = "loot_group";
inline constexpr std::string_view EVENT_ENHANCER_BREAK = "enhancer_break";
inline constexpr std::string_view EVENT_TIER_INCREASE = "tier_increase";
// This whole name is also the tail of "ingested_global" further down, so compare complete names
// and not parts of them.
inline constexpr std::string_view EVENT_GLOBAL = "global";
// "trade_chat", "trade_request" and "ingested_trade" are three separate events, and the last one
// does not share the prefix.
inline constexpr std::string_view EVENT_TRADE_CHAT = "trade_chat";
inline constexpr std::string_view EVENT_PARSER_ERROR = "parser_error";
// The names beginning with "ocr_" stand in two groups: three here and three near the end of the
// list.
inline constexpr std::string_view EVENT_OCR_PROGRESS = "ocr_progress";
inline constexpr std::string_view EVENT_OCR_COMPLETE = "ocr_complete";
inline constexpr std::string_view EVENT_OCR_CANCEL = "ocr_cancel";
inline constexpr std::string_view EVENT_SKILL_SCANNED = "skill_scanned";
inline constexpr std::string_view EVENT_AUTH_STATE_CHANGED = "auth_state_changed";
inline constexpr std::string_view EVENT_API_SCOPE_ERROR = "api_scope_error";
// "hunt_session_..." and the shorter "hunt_..." names below are different events, for example
// "hunt_session_started" and "hunt_started". Both begin with "hunt_", so a test on that prefix
// catches the two families together.
inline constexpr std::string_view EVENT_HUNT_SESSION_STARTED = "hunt_session_started";
inline constexpr std::string_view EVENT_HUNT_SESSION_STOPPED = "hunt_session_stopped";
// Encounters pair "started" with "ended", while the session names above pair "started" with
// "stopped". A wrong guess at a constant fails to compile, whereas a wrong literal would go
// unnoticed.
inline constexpr std::string_view EVENT_HUNT_ENCOUNTER_STARTED = "hunt_encounter_started";
inline constexpr std::string_view EVENT_HUNT_ENCOUNTER_ENDED = "hunt_encounter_ended";
inline constexpr std::string_view EVENT_HUNT_SESSION_UPDATED = "hunt_session_updated";
inline constexpr std::string_view EVENT_MOB_TARGET_CHANGED = "mob_target_changed";
inline constexpr std::string_view EVENT_ACTIVE_TOOL_CHANGED = "active_tool_changed";
inline constexpr std::string_view EVENT_HUNT_STARTED = "hunt_started";
inline constexpr std::string_view EVENT_HUNT_ENDED = "hunt_ended";
inline constexpr std::string_view EVENT_HUNT_UPDATED = "hunt_updated";
inline constexpr std::string_view EVENT_HUNT_SPLIT = "hunt_split";
inline constexpr std::string_view EVENT_HUNT_MERGED = "hunt_merged";
// Not to be confused with "hunt_ended": the request and the end are separate names, and
// subscribing to one does not name the other.
inline constexpr std::string_view EVENT_HUNT_END_REQUESTED = "hunt_end_requested";
// This name and "session_loadout_updated" begin with "session_", without the "hunt_" that the
// other session names carry.
inline constexpr std::string_view EVENT_SESSION_AUTO_TIMEOUT = "session_auto_timeout";
inline constexpr std::string_view EVENT_LOOT_BLACKLIST_CHANGED = "loot_blacklist_changed";
inline constexpr std::string_view EVENT_ACTIVE_LOADOUT_CHANGED = "active_loadout_changed";
inline constexpr std::string_view EVENT_SESSION_LOADOUT_UPDATED = "session_loadout_updated";
inline constexpr std::string_view EVENT_PLAYER_DEATH = "player_death";
inline constexpr std::string_view EVENT_PLAYER_REVIVED = "player_revived";
// Unlike the other encounter names, this one has no "hunt_" prefix, so a filter on that prefix
// misses it.
inline constexpr std::string_view EVENT_OPEN_ENCOUNTER_UPDATED = "open_encounter_updated";
// This name and the next have descriptors below; changing the text here changes the descriptor and
// the array entry with it.
inline constexpr std::string_view EVENT_SKILLS_UPLOADED = "skills_uploaded";
inline constexpr std::string_view EVENT_SKILLS_UPLOAD_FAILED = "skills_upload_failed";
inline constexpr std::string_view EVENT_CONFIG_CHANGED = "config_changed";
inline constexpr std::string_view EVENT_HOTKEY_TRIGGERED = "hotkey_triggered";
// Here "complete" comes before "progress", the reverse of the OCR names. The array repeats this
// order, and keeping insertions at the same place in both lists makes a missing entry easy to
// spot.
inline constexpr std::string_view EVENT_CATCHUP_COMPLETE = "catchup_complete";
inline constexpr std::string_view EVENT_CATCHUP_PROGRESS = "catchup_progress";
inline constexpr std::string_view EVENT_REPARSE_REQUESTED = "reparse_requested";
inline constexpr std::string_view EVENT_REPARSE_COMPLETE = "reparse_complete";
inline constexpr std::string_view EVENT_NOTIFICATION = "notification";
inline constexpr std::string_view EVENT_TRADE_REQUEST = "trade_request";
inline constexpr std::string_view EVENT_INGESTED_GLOBAL = "ingested_global";
inline constexpr std::string_view EVENT_INGESTED_TRADE = "ingested_trade";
inline constexpr std::string_view EVENT_INGESTION_STATUS = "ingestion_status";
inline constexpr std::string_view EVENT_UPDATE_AVAILABLE = "update_available";
inline constexpr std::string_view EVENT_UPDATE_PROGRESS = "update_progress";
inline constexpr std::string_view EVENT_UPDATE_READY = "update_ready";
inline constexpr std::string_view EVENT_UPDATE_ERROR = "update_error";
inline constexpr std::string_view EVENT_UPDATE_APPLY = "update_apply";
inline constexpr std::string_view EVENT_DEBUG_REGIONS = "debug_regions";
inline constexpr std::string_view EVENT_DEBUG_ROW = "debug_row";
inline constexpr std::string_view EVENT_OCR_OVERLAYS_HIDE = "ocr_overlays_hide";
inline constexpr std::string_view EVENT_OCR_OVERLAYS_SHOW = "ocr_overlays_show";
inline constexpr std::string_view EVENT_OCR_PAGE_CHANGED = "ocr_page_changed";
// The last constant matches the last array entry; a name appended here must be appended there too.
inline constexpr std::string_view EVENT_ROI_CONFIG_CHANGED = "roi_config_changed";

// Descriptors of the events whose publishers have no record of their own:
// the skill upload's results carry nothing, and a change of the loot
// blacklist only says that it changed.
inline constexpr Event<void> loot_blacklist_changed_event{EVENT_LOOT_BLACKLIST_CHANGED};
// Success and failure are told apart by the event name alone, as neither descriptor has a payload
// type.
inline constexpr Event<void> skills_uploaded_event{EVENT_SKILLS_UPLOADED};
inline constexpr Event<void> skills_upload_failed_event{EVENT_SKILLS_UPLOAD_FAILED};

// The game's chat log; "~" stands for the home folder.
inline constexpr std::string_view DEFAULT_CHAT_LOG_PATH = "~/Documents/Entropia Universe/chat.log";
// A window whose title begins with this is the game's window.
inline constexpr std::string_view GAME_TITLE_PREFIX = "Entropia Universe Client";
// Pixels within which an overlay's edge snaps to another's.
inline constexpr int OVERLAY_SNAP_THRESHOLD = 12;
// Period of the overlay manager's foreground-window poll.
inline constexpr int OVERLAY_FOCUS_POLL_MS = 500;

// Every event name, in table order (uniqueness checks, the Qt bridge).
inline constexpr std::string_view ALL_EVENT_NAMES[] = {
    EVENT_SKILL_GAIN,
    EVENT_COMBAT,
    EVENT_LOOT_GROUP,
    EVENT_ENHANCER_BREAK,
    EVENT_TIER_INCREASE,
    EVENT_GLOBAL,
    EVENT_TRADE_CHAT,
    EVENT_PARSER_ERROR,
    EVENT_OCR_PROGRESS,
    EVENT_OCR_COMPLETE,
    EVENT_OCR_CANCEL,
    EVENT_SKILL_SCANNED,
    EVENT_AUTH_STATE_CHANGED,
    EVENT_API_SCOPE_ERROR,
    EVENT_HUNT_SESSION_STARTED,
    EVENT_HUNT_SESSION_STOPPED,
    EVENT_HUNT_ENCOUNTER_STARTED,
    EVENT_HUNT_ENCOUNTER_ENDED,
    EVENT_HUNT_SESSION_UPDATED,
    EVENT_MOB_TARGET_CHANGED,
    EVENT_ACTIVE_TOOL_CHANGED,
    EVENT_HUNT_STARTED,
    EVENT_HUNT_ENDED,
    EVENT_HUNT_UPDATED,
    EVENT_HUNT_SPLIT,
    EVENT_HUNT_MERGED,
    EVENT_HUNT_END_REQUESTED,
    EVENT_SESSION_AUTO_TIMEOUT,
    EVENT_LOOT_BLACKLIST_CHANGED,
    EVENT_ACTIVE_LOADOUT_CHANGED,
    EVENT_SESSION_LOADOUT_UPDATED,
    EVENT_PLAYER_DEATH,
    EVENT_PLAYER_REVIVED,
    EVENT_OPEN_ENCOUNTER_UPDATED,
    EVENT_SKILLS_UPLOADED,
    EVENT_SKILLS_UPLOAD_FAILED,
    EVENT_CONFIG_CHANGED,
    EVENT_HOTKEY_TRIGGERED,
    EVENT_CATCHUP_COMPLETE,
    EVENT_CATCHUP_PROGRESS,
    EVENT_REPARSE_REQUESTED,
    EVENT_REPARSE_COMPLETE,
    EVENT_NOTIFICATION,
    EVENT_TRADE_REQUEST,
    EVENT_INGESTED_GLOBAL,
    EVENT_INGESTED_TRADE,
    EVENT_INGESTION_STATUS,
    EVENT_UPDATE_AVAILABLE,
    EVENT_UPDATE_PROGRESS,
    EVENT_UPDATE_READY,
    EVENT_UPDATE_ERROR,
    EVENT_UPDATE_APPLY,
    EVENT_DEBUG_REGIONS,
    EVENT_DEBUG_ROW,
    EVENT_OCR_OVERLAYS_HIDE,
    EVENT_OCR_OVERLAYS_SHOW,
    EVENT_OCR_PAGE_CHANGED,
    EVENT_ROI_CONFIG_CHANGED,
};

}  // namespace vardant
