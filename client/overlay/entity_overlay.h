#pragma once
// The common face of the overlays that show one entity (item detail, profile,
// society). The overlay wiring opens, reuses, stacks and closes them through
// this base only; each class emits only the signals that apply to it.
#include "client/core/json.h"
#include "client/overlay/overlay_widget.h"
#include "client/ui/payloads.h"

namespace vardant::overlay {

class EntityOverlay : public OverlayWidget {
    Q_OBJECT
public:
    using OverlayWidget::OverlayWidget;

    bool pinned() const { return pinned_; }
    virtual void set_pinned(bool pinned) { pinned_ = pinned; }
    // Shows another entity in place (only the item detail overlay is asked).
    virtual void navigate_to(Json item) = 0;

signals:
    void open_entity(const vardant::Json& item);
    void open_in_wiki(const vardant::Json& item);
    void create_loadout(const vardant::Json& loadout);
    void open_profile_web(const vardant::Json& item);

protected:
    bool pinned_ = false;
};

}  // namespace vardant::overlay
