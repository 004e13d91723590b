/*
 * Builds one detail overlay per call, steers it to a tab and a size, and composes it into an
 * image. The stages wait for something observable: finished fetch threads after building and after
 * a tab switch, then exposure, then the final height. An unknown tab or a missed exposure or
 * height gives a null image. The card lives only for the call, while the URL opener it points to
 * is static and outlives it.
 */
#include "tools/screenshots/detail_card_shots.h"

#include <algorithm>
#include <memory>

#include "client/core/app_services.h"
#include "client/core/thread.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {

namespace {

constexpr int kDeadline = 10000;

// Only names that start with the prefix count, as rfind from position 0 cannot match further in.
// Threads that are listed but no longer alive do not hold up the wait.
void settle(ShotContext& context) {
    context.wait_until_quiet();
    (void)test::run_events_until(
        [] {
            const auto threads = active_threads();
            return std::none_of(threads.begin(), threads.end(), [](const ThreadInfo& t) {
                return t.alive && t.name.rfind("detail-overlay-", 0) == 0;
            });
        },
        kDeadline);
    QCoreApplication::processEvents();
}

}  // namespace

QImage detail_card_shot(ShotContext& context, const std::string& name, const std::string& type,
                        const std::string& tab, bool minified, bool expanded) {
    static platform::RecordingUrlOpener opener;
    AppConfig& config = context.shell.config();
    config.set_detail_overlay_position({200, 60});
    auto& services = context.shell.services();
    auto card = std::make_unique<overlay::item_card::DetailOverlayWidget>(
        overlay::item_card::DetailOverlayArgs{.reference = Json{{"Name", name}, {"Type", type}},
                                              .config = config,
                                              .config_path = context.shell.config_path(),
                                              .data_client = services.data_client(),
                                              .vardant_client = nullptr,
                                              .manager = nullptr,
                                              .url_opener = &opener});
    settle(context);
    if (!tab.empty()) {
        // The position in the id list is the tab index: the third id leads to switch_tab(2).
        const auto& ids = card->tab_ids();
        const auto it = std::find(ids.begin(), ids.end(), tab);
        if (it == ids.end()) return {};
        card->switch_tab(static_cast<int>(it - ids.begin()));
        settle(context);
    }
    if (expanded) card->toggle_expand();
    if (minified) card->toggle_minify();
    if (!test::run_events_until_exposed(card.get())) return {};
    // Minified wins when both flags are set, giving 24 and not 584. Card and container must both
    // reach the height, or the picture could show a size in between.
    const int height = minified ? 24 : expanded ? 584 : 304;
    if (!test::run_events_until(
            [&] { return card->height() == height && card->container()->height() == height; }, kDeadline))
        return {};
    QCoreApplication::processEvents();
    QImage image = compose_overlay_shot({card.get()});
    card->close();
    return image;
}

}  // namespace vardant::tools
