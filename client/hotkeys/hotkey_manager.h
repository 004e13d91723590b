#pragma once
// System-wide hotkeys: each press of a registered combination becomes the bus
// event "hotkey_triggered" with its action's name. The action table names the
// settings key that holds each action's combination; the program's table is
// empty, so it registers nothing.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/core/worker.h"

namespace vardant {
class AppConfig;
class AppServices;
class EventBus;
namespace platform {
class KeyboardHook;
}  // namespace platform
}  // namespace vardant

namespace vardant::hotkeys {

// Settings key -> action name, in table order.
using HotkeyActionTable = std::vector<std::pair<std::string, std::string>>;
inline const HotkeyActionTable HOTKEY_ACTIONS = {};

class HotkeyManager : public StartableWorker {
public:
    // Registers nothing yet. A null hook means the system's.
    HotkeyManager(AppConfig& config, EventBus& event_bus,
                  std::shared_ptr<platform::KeyboardHook> hook = nullptr,
                  HotkeyActionTable actions = HOTKEY_ACTIONS);
    ~HotkeyManager() override;

    // Registers the configured hotkeys.
    void start() override;
    // Removes every hotkey it registered.
    void stop() override;
    // stop(), take the new settings, start().
    void reload(AppConfig& config);
    std::string class_name() const override { return "HotkeyManager"; }

    // The combinations registered now, in table order.
    const std::vector<std::string>& registered() const { return registered_; }

private:
    AppConfig* config_;
    EventBus& bus_;
    std::shared_ptr<platform::KeyboardHook> hook_;
    HotkeyActionTable actions_;
    std::vector<std::string> registered_;
};

// The factory of the run modes.
std::shared_ptr<StartableWorker> make_hotkey_manager(AppServices& services);

}  // namespace vardant::hotkeys
