/*
 * Holds the icon shapes as SVG fragments and turns them into pixmaps and icons. svg_pixmap wraps a
 * fragment in an svg root with the wanted size and colour, parses it and paints it; svg_icon wraps
 * that result. The logo takes another path: it is read from an image file, scaled and kept in Qt's
 * pixmap cache. Shapes with holes rely either on the even-odd rule or on inner outlines drawn in
 * the opposite direction, so an edit to a path must keep its scheme.
 */
#include "client/ui/icons.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "client/ui/theme.h"

namespace vardant::ui::icons {

const char DASHBOARD[] =
    R"(<rect x="3" y="3" width="8" height="8" rx="1.5"/><rect x="13" y="3" width="8" height="8" rx="1.5"/>)"
    R"(<rect x="3" y="13" width="8" height="8" rx="1.5"/><rect x="13" y="13" width="8" height="8" rx="1.5"/>)";

// The three parts touch without overlapping, so each keeps its own opacity.
const char WIKI[] = R"(<path d="M1.5 4.5Q6 3.5 10.5 5.25V20Q6 18.5 1.5 19.5Z"/>)"
                    R"(<rect x="10.5" y="5" width="3" height="15" opacity="0.5"/>)"
                    R"(<path d="M13.5 5.25Q18 3.5 22.5 4.5V19.5Q18 18.5 13.5 20Z" opacity="0.7"/>)";

// The hole is a circle of radius 2.5 from y 6.5 to 11.5, centred on (12, 9) like the pin's head of
// radius 7; even-odd leaves it empty.
const char MAPS[] =
    R"(<path fill-rule="evenodd" d="M12 2a7 7 0 0 0-7 7c0 5.25 7 13 7 13s7-7.75 7-13a7 7 0 0 0-7-7z)"
    R"(M12 6.5a2.5 2.5 0 1 1 0 5a2.5 2.5 0 1 1 0-5z"/>)";

// The bars share the base line y 21 (14 + 7, 9 + 12, 3 + 18) and stand 2.25 apart.
const char SKILLS[] = R"(<rect x="3" y="14" width="4.5" height="7" rx="1"/>)"
                      R"(<rect x="9.75" y="9" width="4.5" height="12" rx="1"/>)"
                      R"(<rect x="16.5" y="3" width="4.5" height="18" rx="1"/>)";

const char LOADOUT[] =
    R"(<path fill-rule="evenodd" d="M12 2L20 5V11C20 16.5 16.6 20.6 12 22C7.4 20.6 4 16.5 4 11V5Z)"
    R"(M12 4.2L18 6.4V11C18 15.3 15.4 18.6 12 19.9C8.6 18.6 6 15.3 6 11V6.4Z"/>)";

// The left face stops at x 11.25 and the right one starts at 12.75, so the translucent faces do
// not overlap and the edge between them shows as a gap.
const char INVENTORY[] = R"(<path d="M12 2L21 7L12 12L3 7Z"/>)"
                         R"(<path d="M3 8.5L11.25 13.1V22L3 17.4Z" opacity="0.7"/>)"
                         R"(<path d="M21 8.5L12.75 13.1V22L21 17.4Z" opacity="0.5"/>)";

// Awning on top; below it the front with a window, the part under the window
// being the counter.
const char EXCHANGE[] =
    R"(<path d="M4 3H20L22.5 8.5H1.5Z"/>)"
    R"(<path d="M1.5 9.5H22.5V10.5A2 2 0 0 1 18.5 10.5A2 2 0 0 1 14.5 10.5A2 2 0 0 1 10.5 10.5)"
    R"(A2 2 0 0 1 6.5 10.5A2 2 0 0 1 2.5 10.5A1 1 0 0 1 1.5 10.5Z"/>)"
    R"(<path fill-rule="evenodd" d="M3 13H21V21H3Z M5.5 14.5H18.5V17H5.5Z"/>)";

const char HUNT[] = R"(<path fill-rule="evenodd" d="M2 6H20V5H22V11H14.5L13 13.5H10.5L8.5 20H3.5L6 11H2Z)"
                    R"(M10.2 11L9.6 12.5H11.8L12.6 11Z"/>)";

const char USER[] = R"(<circle cx="12" cy="7.5" r="4.5"/><path d="M3 22A9 9 0 0 1 21 22Z"/>)";

const char BELL[] =
    R"(<path d="M12 2A1.5 1.5 0 0 1 13.5 3.5V4.2A6.5 6.5 0 0 1 18.5 10.5V15L20.5 17.5V18.5H3.5V17.5)"
    R"(L5.5 15V10.5A6.5 6.5 0 0 1 10.5 4.2V3.5A1.5 1.5 0 0 1 12 2Z"/>)"
    R"(<path d="M9.5 19.5H14.5A2.5 2.5 0 0 1 9.5 19.5Z"/>)";

const char SETTINGS[] =
    R"(<path fill-rule="evenodd" d="M19.73 9.93L22.31 10L22.31 14L19.73 14.07L18.93 16L20.7 17.87L17.87 20.7)"
    R"(L16 18.93L14.07 19.73L14 22.31L10 22.31L9.93 19.73L8 18.93L6.13 20.7L3.3 17.87L5.07 16L4.27 14.07)"
    R"(L1.69 14L1.69 10L4.27 9.93L5.07 8L3.3 6.13L6.13 3.3L8 5.07L9.93 4.27L10 1.69L14 1.69L14.07 4.27L16 5.07)"
    R"(L17.87 3.3L20.7 6.13L18.93 8Z M12 8.5A3.5 3.5 0 1 0 12 15.5A3.5 3.5 0 1 0 12 8.5Z"/>)";

// The rear sheet is only a strip 2 units wide that stops at y 6 and x 17. The front sheet starts
// at y 7 and ends at x 15, so a gap keeps the two apart although both have the same colour.
const char COPY[] =
    R"(<path d="M9 2H20A2 2 0 0 1 22 4V15A2 2 0 0 1 20 17H17V15H20V4H9V6H7V4A2 2 0 0 1 9 2Z"/>)"
    R"(<rect x="2" y="7" width="13" height="15" rx="2"/>)";

const char CHECK[] = R"(<path d="M9 16.2L4.8 12L3.4 13.4L9 19L21 7L19.6 5.6Z"/>)";

const char ARROW_LEFT[] = R"(<path d="M15.4 4.6L8 12L15.4 19.4L16.8 18L10.8 12L16.8 6Z"/>)";

// Mirror image of ARROW_LEFT: each x is 24 minus the x there, so 15.4 becomes 8.6 and 8 becomes
// 16. A change to one needs the same change in the other.
const char ARROW_RIGHT[] = R"(<path d="M8.6 4.6L16 12L8.6 19.4L7.2 18L13.2 12L7.2 6Z"/>)";

const char UPDATE[] = R"(<path d="M11 3H13V13.2L16.6 9.6L18 11L12 17L6 11L7.4 9.6L11 13.2Z"/>)"
                      R"(<rect x="4" y="19" width="16" height="2" rx="1"/>)";

const char TRASH[] =
    R"(<path d="M9 2H15L16 4H20V6H4V4H8Z"/>)"
    R"(<path d="M5.5 7.5H18.5L17.3 20.6A1.5 1.5 0 0 1 15.8 22H8.2A1.5 1.5 0 0 1 6.7 20.6Z"/>)";

const char CLOSE[] = R"(<path d="M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 )"
                     R"(17.59 19 19 17.59 13.41 12z"/>)";

// Two half-circle arcs make the disc, because an SVG arc that ends at its own start draws nothing.
// Even-odd then cuts out the dot and the stem.
const char INFORMATION[] = R"(<path fill-rule="evenodd" d="M12 2A10 10 0 1 0 12 22A10 10 0 1 0 12 2Z)"
                           R"(M11 6.5H13V8.5H11Z M11 10H13V17.5H11Z"/>)";

const char WARNING[] =
    R"(<path fill-rule="evenodd" d="M12 2.5L22.5 20.5H1.5Z M11 9H13V15H11Z M11 16.5H13V18.5H11Z"/>)";

const char CRITICAL[] = R"(<path fill-rule="evenodd" d="M12 2A10 10 0 1 0 12 22A10 10 0 1 0 12 2Z)"
                        R"(M8.5 7.1L12 10.6L15.5 7.1L16.9 8.5L13.4 12L16.9 15.5L15.5 16.9L12 13.4L8.5 16.9)"
                        R"(L7.1 15.5L10.6 12L7.1 8.5Z"/>)";

// The hook of the "?" is a ring segment around (12, 9) over the stem.
const char QUESTION[] =
    R"(<path fill-rule="evenodd" d="M12 2A10 10 0 1 0 12 22A10 10 0 1 0 12 2Z)"
    R"(M8.4 9A3.6 3.6 0 1 1 13.8 12.1L13 12.6V14.5H11V11.9L12.8 10.4A1.6 1.6 0 1 0 10.4 9Z)"
    R"(M11 16H13V18H11Z"/>)";

// There is no even-odd rule here: the lens is open because its inner circle runs clockwise and the
// outer outline counter-clockwise, which cancel out under SVG's default nonzero rule. STAR_OUTLINE
// and INFO_CIRCLE depend on the same.
const char MAGNIFIER[] =
    R"(<path d="M15.5 14h-.79l-.28-.27A6.47 6.47 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"/>)";
const char STAR_FILLED[] =
    R"(<path d="M12 17.27L18.18 21l-1.64-7.03L22 9.24l-7.19-.61L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21z"/>)";
const char STAR_OUTLINE[] =
    R"(<path d="M22 9.24l-7.19-.62L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21 12 17.27 18.18 21l-1.63-7.03L22 9.24zM12 15.4l-3.76 2.27 1-4.28-3.32-2.88 4.38-.38L12 6.1l1.71 4.04 4.38.38-3.32 2.88 1 4.28L12 15.4z"/>)";
const char LIST_BULLETED[] =
    R"(<path d="M4 10.5c-.83 0-1.5.67-1.5 1.5s.67 1.5 1.5 1.5 1.5-.67 1.5-1.5-.67-1.5-1.5-1.5zm0-6c-.83 0-1.5.67-1.5 1.5S3.17 7.5 4 7.5 5.5 6.83 5.5 6 4.83 4.5 4 4.5zm0 12c-.83 0-1.5.68-1.5 1.5s.68 1.5 1.5 1.5 1.5-.68 1.5-1.5-.67-1.5-1.5-1.5zM7 19h14v-2H7v2zm0-6h14v-2H7v2zm0-8v2h14V5H7z"/>)";
const char TWO_PEOPLE[] =
    R"(<path d="M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z"/>)";
const char INFO_CIRCLE[] =
    R"(<path d="M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z"/>)";
const char CHEVRON_DOWN[] = R"(<path d="M7.41 8.59L12 13.17l4.59-4.58L18 10l-6 6-6-6 1.41-1.41z"/>)";
const char CHEVRON_RIGHT[] = R"(<path d="M8.59 16.59L13.17 12 8.59 7.41 10 6l6 6-6 6-1.41-1.41z"/>)";

// The arg call with three values fills all places in one pass, so a percent sign and digit inside
// the shape would not be replaced again.
QPixmap svg_pixmap(const QString& elements, const QString& color, int size) {
    const QString body = QString(elements).replace(QStringLiteral("currentColor"), color);
    // Elements without a fill of their own take the root's.
    const QString svg = QStringLiteral(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"%1\" "
                            "height=\"%1\" fill=\"%2\">%3</svg>")
                            .arg(QString::number(size), color.toHtmlEscaped(), body);
    QSvgRenderer renderer(svg.toUtf8());
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Ends painting before the pixmap is returned; the painter would otherwise still be active on
    // it.
    painter.end();
    return pixmap;
}

// The icon holds this one pixmap, and QIcon does not enlarge it, so ask for the largest size that
// will be shown.
QIcon svg_icon(const QString& elements, const QString& color, int size) {
    return QIcon(svg_pixmap(elements, color, size));
}

// Each size is read and scaled once: the window, its title bar, the tray and
// the overlays all show the logo while the program starts.
QPixmap vardant_logo_pixmap(int size) {
    const QString path = theme::asset_path("logo.png");
    // Size and path are both in the key, so each size has its own entry and another assets path
    // does not find the old logo. The path is filled in last, so a percent sign in it is left
    // alone.
    const QString key = QStringLiteral("vardant-logo:%1:%2").arg(size).arg(path);
    QPixmap logo;
    if (QPixmapCache::find(key, &logo)) return logo;
    const QImage whole(path);
    // A failed read is not cached, so the next call tries the file again.
    if (whole.isNull()) return {};
    // The square is a limit, not the result's shape: a 200 by 100 image at size 16 becomes 16 by
    // 8.
    logo = QPixmap::fromImage(whole.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPixmapCache::insert(key, logo);
    return logo;
}

QIcon vardant_logo_icon(int size) {
    const QPixmap logo = vardant_logo_pixmap(size);
    if (logo.isNull()) return {};
    return QIcon(logo);
}

}  // namespace vardant::ui::icons
