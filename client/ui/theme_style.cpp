/*
 * Draws the few widget parts that need painting or a style hook and hands every other request to
 * Fusion through QProxyStyle. Qt calls the ThemeStyle overrides whenever a widget is polished,
 * painted or asks for an icon or hint; they keep no state of their own and take their colours from
 * the theme's constants. apply_application_look installs the style and then the sheet.
 */
#include "client/ui/theme_style.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableView>

#include "client/ui/icons.h"
#include "client/ui/theme.h"

namespace vardant::ui::theme {
namespace {

QColor colour(const char* name) { return QColor(QLatin1String(name)); }

// A light frame on the darkest fill, so an unchecked box shows on every
// background of the theme; checked and partly checked fill with the accent.
void draw_check_box(const QStyleOption& option, QPainter& painter) {
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool on = option.state & QStyle::State_On;
    const bool partly = option.state & QStyle::State_NoChange;
    const bool hovered = enabled && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus));
    // The largest square that fits, less one pixel, centred by whole-number division. A 16 by 16
    // rect at 0,0 gives side 15 and a box from 0.5 to 14.5, so the 1 px frame covers pixels 0 to
    // 14.
    const int side = std::min(option.rect.width(), option.rect.height()) - 1;
    // Whole-pixel corners plus half a pixel: the 1 px frame falls on one pixel row, crisp.
    const QRectF box(option.rect.x() + (option.rect.width() - side) / 2 + 0.5,
                     option.rect.y() + (option.rect.height() - side) / 2 + 0.5, side - 1, side - 1);
    const QColor mark_fill = enabled ? colour(ACCENT) : colour(DISABLED);
    QColor frame = enabled ? colour(TEXT_MUTED) : colour(DISABLED);
    // Keyboard focus counts as hovering. A disabled box never gets here with the accent, so it
    // stays grey even when checked.
    if (hovered || (enabled && (on || partly))) frame = colour(ACCENT);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(on || partly ? mark_fill : colour(MAIN_DARK));
    painter.drawRoundedRect(box, 3, 3);
    // The mark is dark on the filled box and grows with it: a box 14 wide gets a 2 px stroke, and
    // below 10.5 the minimum of 1.5 holds.
    QPen mark(colour(MAIN_DARK), std::max(1.5, box.width() / 7.0), Qt::SolidLine, Qt::RoundCap,
              Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    // Tested before `on`, so a box carrying both states shows the dash.
    if (partly) {
        const double y = box.center().y();
        painter.drawLine(QPointF(box.left() + box.width() * 0.25, y),
                         QPointF(box.right() - box.width() * 0.25, y));
    } else if (on) {
        // The points are fractions of the box, so the tick keeps its shape at any indicator size.
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter.drawPath(tick);
    }
    painter.restore();
}

// Renders the shape once per size, so that QIcon can pick a close match instead of enlarging a
// small pixmap.
QIcon sign(const char* shape, const char* colour_name) {
    QIcon icon;
    for (const int size : {16, 32, 48, 64})
        icon.addPixmap(icons::svg_pixmap(QLatin1String(shape), QLatin1String(colour_name), size));
    return icon;
}

}  // namespace

// The proxy takes ownership of the Fusion style it wraps.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Rows are told apart by their alternating fill rather than grid lines, and
    // a header's text starts where its column's cells do.
    if (auto* table = qobject_cast<QTableView*>(widget)) {
        // Polishing comes after construction, so these values replace what a table's constructor
        // set; a later call on the table still wins.
        table->setShowGrid(false);
        table->setAlternatingRowColors(true);
    } else if (auto* header = qobject_cast<QHeaderView*>(widget);
               header && header->orientation() == Qt::Horizontal) {
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // Without an option or a painter the call falls through to the base style.
    if (element == PE_IndicatorCheckBox && option && painter) {
        draw_check_box(*option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon ThemeStyle::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                               const QWidget* widget) const {
    switch (standard_icon) {
        case SP_MessageBoxInformation:
            return sign(icons::INFORMATION, ACCENT);
        case SP_MessageBoxWarning:
            return sign(icons::WARNING, WARNING);
        case SP_MessageBoxCritical:
            return sign(icons::CRITICAL, ERROR);
        case SP_MessageBoxQuestion:
            return sign(icons::QUESTION, ACCENT);
        default:
            return QProxyStyle::standardIcon(standard_icon, option, widget);
    }
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* return_data) const {
    // Stock pictures on OK, Cancel, Yes and No do not belong to the flat look.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, return_data);
}

void apply_application_look() {
    // QApplication takes ownership of the style, so nothing here deletes it. The application
    // object must already exist.
    QApplication::setStyle(new ThemeStyle);
    qApp->setStyleSheet(get_stylesheet());
}

}  // namespace vardant::ui::theme
