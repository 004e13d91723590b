#pragma once
// The profile and society cards on the in-process fake, over the backdrop.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class CardView {
    profile_general,
    profile_orders,
    profile_globals,
    profile_settings,
    profile_error,
    society_general,
    society_members,
    society_requests,
    society_settings
};

QImage card_shot(ShotContext& context, CardView view);

}  // namespace vardant::tools
