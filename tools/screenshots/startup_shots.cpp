/*
 * Each function builds its own window on the stack, brings it to the state to be pictured and
 * returns a grab of it, so no window outlives its call. The two dialogs go through
 * shown_window_image, while the splash is shown, awaited and grabbed here. A splash that is not
 * exposed or does not finish its reveal in time gives a null image.
 */
#include "tools/screenshots/startup_shots.h"

#include <QCoreApplication>

#include "client/platform/fake/recording_url_opener.h"
#include "client/platform/file_system.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "client/ui/dialogs/update_dialog.h"
#include "client/ui/widgets/splash_screen.h"
#include "tools/screenshots/shot_table.h"

#include <QGraphicsOpacityEffect>

#include <nlohmann/json.hpp>
#include "tests/support/ui/event_waits.h"

namespace vardant::tools {

QImage terms_dialog_shot() {
    platform::RecordingUrlOpener opener;
    ui::TosDialog dialog(opener);
    return shown_window_image(dialog);
}

QImage splash_shot() {
    using std::chrono::milliseconds;
    // The reveal runs at once and quickly: the shot shows where it ends.
    ui::SplashScreen splash(
        ui::SplashTiming{milliseconds(0), milliseconds(1), milliseconds(0), milliseconds(1)});
    splash.show_centred();
    if (!test::run_events_until_exposed(&splash)) return QImage();
    // Both ends of the reveal must be reached, the spacer at 40 and the buttons fully opaque; a
    // grab on the first alone could catch half-faded buttons.
    if (!test::run_events_until(
            [&] { return splash.spacer_->height() == 40 && splash.buttons_opacity_->opacity() == 1.0; }))
        return QImage();
    QCoreApplication::processEvents();
    return splash.grab().toImage();
}

QImage update_dialog_shot(UpdateDialogView view) {
    updater::UpdateAvailable update;
    update.version = "1.1.0";
    update.current_version = "1.0.0";
    update.download_size = 3 * 1024 * 1024 + 512 * 1024;
    update.file_count = 10;
    // The notes are read from the source tree the tool was built from, so that tree must still be
    // there at run time.
    update.changelog = Json::parse(
        platform::read_file_bytes(VARDANT_SOURCE_DIR "/tests/fixtures/updater/releases/changelog.json"));
    ui::UpdateDialog dialog(update, view == UpdateDialogView::ChangelogOnly);
    if (view == UpdateDialogView::Progress) dialog.on_update_progress({2, 10, "bin/vardant"});
    return shown_window_image(dialog);
}

}  // namespace vardant::tools
