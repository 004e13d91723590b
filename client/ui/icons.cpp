#include "client/ui/icons.h"

namespace vardant::ui::icons {

const char DASHBOARD[] = "";
const char WIKI[] = "";
const char MAPS[] = "";
const char SKILLS[] = "";
const char LOADOUT[] = "";
const char INVENTORY[] = "";
const char EXCHANGE[] = "";
const char HUNT[] = "";
const char USER[] = "";
const char BELL[] = "";
const char SETTINGS[] = "";
const char COPY[] = "";
const char CHECK[] = "";
const char ARROW_LEFT[] = "";
const char ARROW_RIGHT[] = "";
const char UPDATE[] = "";
const char TRASH[] = "";

QPixmap svg_pixmap(const QString&, const QString&, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon svg_icon(const QString& elements, const QString& color, int size) {
    return QIcon(svg_pixmap(elements, color, size));
}

QPixmap vardant_logo_pixmap(int) { return {}; }

QIcon vardant_logo_icon(int) { return {}; }

}  // namespace vardant::ui::icons
