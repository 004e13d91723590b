#pragma once
// The start-up's shots: the dialogs a user meets before the main window.
#include <QImage>

namespace vardant::tools {

// The terms dialog in accept mode, as it shows at a first start.
QImage terms_dialog_shot();

// The sign-in splash after its reveal, corners transparent.
QImage splash_shot();

enum class UpdateDialogView { Announcement, Progress, ChangelogOnly };
// The update dialog announcing 1.1.0 over 1.0.0 with the release notes of the
// test fixtures, on its main page, at file 3 of 10, or as the settings' changelog.
QImage update_dialog_shot(UpdateDialogView view);

}  // namespace vardant::tools
