#pragma once
// The profile and society overlays (stand-ins until the social pages land in
// game): they show the name they were opened for.
#include <memory>
#include <string>

#include "client/overlay/entity_overlay.h"
#include "client/overlay/standin_panel.h"

namespace vardant::api {
class VardantClient;
}  // namespace vardant::api

namespace vardant::overlay {

struct ProfileOverlayArgs {
    std::string name;
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::VardantClient> vardant_client;
    OverlayManager* manager = nullptr;
};

class ProfileOverlayWidget : public EntityOverlay {
    Q_OBJECT
public:
    explicit ProfileOverlayWidget(const ProfileOverlayArgs& args);
    void set_pinned(bool pinned) override;
    void _navigate_to(Json) override {}
    const std::string& user_name() const { return _name; }
    const StandinPanel& panel() const { return _panel; }

private:
    std::string _name;
    StandinPanel _panel;
};

class SocietyOverlayWidget : public EntityOverlay {
    Q_OBJECT
public:
    explicit SocietyOverlayWidget(const ProfileOverlayArgs& args);
    void set_pinned(bool pinned) override;
    void _navigate_to(Json) override {}
    const std::string& society_name() const { return _name; }
    const StandinPanel& panel() const { return _panel; }

private:
    std::string _name;
    StandinPanel _panel;
};

}  // namespace vardant::overlay
