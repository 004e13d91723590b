#pragma once
// The world a shot is taken in: a package folder of its own with the build's
// assets, the in-process fake web service on one fixture folder, the
// services signed in with a token the fake knows, and the real main window
// with the program's page table and overlay layer. Needs the Qt application,
// made with the platform already chosen.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

struct ShotWorldOptions {
    // The folder the fake web service serves.
    std::filesystem::path fixtures;
    // The services' "now"; nothing: the machine's clock.
    std::optional<std::chrono::sys_time<std::chrono::microseconds>> now;
    // Runs once the fake service is up, before the window is made (a walk
    // starts watching its requests there).
    std::function<void(fake::FakeService&)> before_window;
    // Runs once the window is made, before it shows.
    std::function<void()> window_built;
};

class ShotWorld {
public:
    explicit ShotWorld(ShotWorldOptions options);
    ~ShotWorld();
    ShotWorld(const ShotWorld&) = delete;
    ShotWorld& operator=(const ShotWorld&) = delete;

    ShotContext& context();
    // Cleans the window's pages up and stops the overlays (once; the
    // destructor does it when nobody did).
    void close();

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

// Every request of the run reaches only this machine: an address on another
// host, as a shot that forgot to point a client at the fake would make, fails
// at once on a closed local port, without a name look-up. Call before the
// Qt application is made.
void keep_requests_on_this_machine();

}  // namespace vardant::tools
