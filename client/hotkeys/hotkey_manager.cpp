/*
 * Connects the action table to the system keyboard hook: starting looks up each action's
 * combination in the settings and registers a handler that publishes the action on the event bus.
 * The combinations that were accepted are remembered, and stopping removes just those. An
 * exception from one combination is caught, so the others still get their turn. Reloading is a
 * stop followed by a start with the new settings.
 */
#include "client/hotkeys/hotkey_manager.h"

#include "client/chat_parser/chat_records.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/config_json.h"
#include "client/core/config_values.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/hotkeys/hotkey_events.h"
#include "client/platform/keyboard_hook.h"

namespace vardant::hotkeys {
namespace {

log::Logger& hotkeys_log() { return log::get_logger("Hotkeys"); }

using Availability = platform::KeyboardHook::Availability;

// The combination a settings key holds; empty when the key is absent or holds no text.
std::string combination_of(const Json& settings, const std::string& key) {
    auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace

HotkeyManager::HotkeyManager(AppConfig& config, EventBus& event_bus,
                             std::shared_ptr<platform::KeyboardHook> hook, HotkeyActionTable actions)
    : config_(&config),
      bus_(event_bus),
      hook_(hook ? std::move(hook) : platform::system_keyboard_hook()),
      actions_(std::move(actions)) {}

HotkeyManager::~HotkeyManager() {
    try {
        stop();
    } catch (...) {
        // stop() ignores each failure already; nothing else can be done here.
    }
}

void HotkeyManager::start() {
    const Availability availability = hook_->availability();
    if (availability == Availability::not_this_system) return;
    if (availability == Availability::unavailable) {
        hotkeys_log().warning("Global keyboard hook not available, hotkeys skipped");
        return;
    }
    // One snapshot serves the whole loop, so all combinations come from the same settings.
    const Json settings = config_to_json(config_->snapshot());
    for (const auto& [key, action] : actions_) {
        const std::string combination = combination_of(settings, key);
        if (combination.empty()) continue;
        try {
            // The handler keeps a pointer to this manager, so it must be removed before the
            // manager goes; the destructor calls stop() for that. The action is copied into the
            // handler.
            hook_->add_hotkey(combination, [this, action = action] {
                bus_.publish(hotkey_triggered_event, HotkeyTriggered{action});
            });
            // Reached only when add_hotkey did not throw, so stop() never tries to remove a
            // combination that was refused.
            registered_.push_back(combination);
            hotkeys_log().info("Registered: {} -> {}", combination, action);
        } catch (const std::exception& error) {
            hotkeys_log().warning("Failed to register {}: {}", combination, error.what());
        }
    }
}

void HotkeyManager::stop() {
    if (hook_->availability() != Availability::available) return;
    for (const auto& combination : registered_) {
        try {
            hook_->remove_hotkey(combination);
        } catch (const std::exception&) {
            // One combination that cannot be removed does not keep the others.
        }
    }
    registered_.clear();
}

void HotkeyManager::reload(AppConfig& config) {
    // Stopping must come first: start() only adds to registered_, so the old combinations would
    // otherwise stay registered beside the new.
    stop();
    config_ = &config;
    start();
}

std::shared_ptr<StartableWorker> make_hotkey_manager(AppServices& services) {
    return std::make_shared<HotkeyManager>(services.settings(), services.bus());
}

}  // namespace vardant::hotkeys
