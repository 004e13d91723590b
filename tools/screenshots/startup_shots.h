#pragma once
// The start-up's shots: the dialogs a user meets before the main window.
#include <QImage>

namespace vardant::tools {

// The terms dialog in accept mode, as it shows at a first start.
QImage terms_dialog_shot();

}  // namespace vardant::tools
