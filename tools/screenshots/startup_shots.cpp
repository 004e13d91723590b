#include "tools/screenshots/startup_shots.h"

#include <QCoreApplication>
#include <QTest>

#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/dialogs/tos_dialog.h"

namespace vardant::tools {

QImage terms_dialog_shot() {
    platform::RecordingUrlOpener opener;
    ui::TosDialog dialog(opener);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return QImage();
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

}  // namespace vardant::tools
