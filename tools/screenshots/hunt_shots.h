#pragma once
// The hunt page's shots: the page the real window's create_hunt_page builds,
// hosted at 1100x700 and filled with the one_kill and two_mobs payloads.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class HuntView { current, session, analytics, overlay, history, settings, kill_details, custom_markup };

QImage hunt_page_shot(ShotContext& context, HuntView view);
// The markup dialog as make_number_dialog builds it, shown without exec().
QImage hunt_markup_dialog_shot();

}  // namespace vardant::tools
