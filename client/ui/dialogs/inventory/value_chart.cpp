/*
 * Paints the value history as a filled line with a grid, dates and a hover box, and tracks which
 * point the mouse is nearest to. set_data turns the JSON into points_; painting and mouse moves
 * then compute the geometry afresh from points_ and the current widget size, so a resize leaves
 * nothing stale. The mouse handlers change hovered_ and request a repaint, and paintEvent reads
 * it. With fewer than two points there is no geometry, so nothing is painted or hovered.
 */
#include "client/ui/dialogs/inventory/value_chart.h"

#include "client/ui/theme.h"

#include <QFontMetrics>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace vardant::ui {
namespace {

QPointF at(const std::array<double, 2>& position) { return {position[0], position[1]}; }

QFont sized(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

ValueChart::ValueChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(160);
    setMaximumHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // not reach mouseMoveEvent.
    setMouseTracking(true);
}

void ValueChart::set_data(const Json& value_history) {
    points_ = chart_points(value_history);
    // The index belonged to the old points and could lie past the end of the new ones.
    hovered_.reset();
    update();
}

// Later drawing covers earlier drawing, so the order matters: grid and labels, area, line, dots,
// then the hover box.
void ValueChart::paintEvent(QPaintEvent*) {
    const auto geometry = value_chart_geometry(points_, width(), height());
    if (!geometry) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(geometry->plot.x, geometry->plot.y, geometry->plot.width, geometry->plot.height);
    const QFont label_font = sized(font(), 10);

    painter.setFont(label_font);
    for (std::size_t i = 0; i < geometry->grid_y.size(); ++i) {
        const double y = geometry->grid_y[i];
        painter.setPen(QPen(QColor(theme::BORDER), 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // This pen is still set after the loop and colours the dates too.
        painter.setPen(QColor(theme::TEXT_MUTED));
        painter.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(format_chart_value(geometry->grid_values[i])));
    }
    // Labels are 80 wide, hence the 40. In a widget 400 wide the last point is at x = 384; its 344
    // is cut to 320, so the label ends at the edge. The inner max keeps the upper bound from
    // dropping below 0, as clamp requires.
    for (const std::size_t index : geometry->date_indices) {
        // Centred on its point, but kept inside the widget at either end.
        const double x = std::clamp(geometry->positions[index][0] - 40, 0.0, std::max(0.0, width() - 80.0));
        painter.drawText(QRectF(x, plot.bottom() + 6, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(points_[index].axis_date));
    }

    // Polygons rather than a path: stroking a path of thousands of points is
    // far slower than drawing the same polyline.
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(geometry->positions.size()));
    for (const auto& position : geometry->positions) line.append(at(position));
    QPolygonF area = line;
    // Two corners on the plot's bottom edge, right then left, turn the line into the area under
    // it.
    area.append(QPointF(geometry->positions.back()[0], plot.bottom()));
    area.append(QPointF(geometry->positions.front()[0], plot.bottom()));
    QColor fill(theme::ACCENT);
    fill.setAlpha(30);
    // Denser than every other pixel column, smoothing shows nothing but costs
    // most of a frame.
    const bool dense = static_cast<double>(line.size()) > plot.width() / 2;
    painter.setRenderHint(QPainter::Antialiasing, !dense);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(area);
    painter.setPen(QPen(QColor(theme::ACCENT), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(theme::ACCENT));
    for (std::size_t i = 0; i < geometry->positions.size(); ++i) {
        // An empty hovered_ equals no index, so every dot then gets radius 4.
        const double radius = hovered_ == i ? 6 : 4;
        painter.drawEllipse(at(geometry->positions[i]), radius, radius);
    }

    if (!hovered_ || *hovered_ >= points_.size()) return;
    const auto lines = hover_lines(points_[*hovered_]);
    // Measured with the widget's font, which is set again before the lines are drawn; the painter
    // still holds the 10-pixel label font here.
    const QFontMetrics metrics(font());
    int text_width = 0;
    for (const auto& text : lines)
        text_width = std::max(text_width, metrics.horizontalAdvance(QString::fromStdString(text)));
    const int line_height = metrics.height();
    const ChartRect box =
        hover_box(*geometry, *hovered_, text_width, line_height * static_cast<int>(lines.size()), width());
    painter.setPen(QColor(theme::BORDER));
    painter.setBrush(QColor(theme::PRIMARY));
    painter.drawRoundedRect(QRectF(box.x, box.y, box.width, box.height), 4, 4);
    painter.setPen(QColor(theme::TEXT));
    painter.setFont(font());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The insets 8 and 6 are half of the 16 and 12 that hover_box adds to the text's extent.
        painter.drawText(
            QRectF(box.x + 8, box.y + 6 + static_cast<double>(i) * line_height, box.width - 16, line_height),
            Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(lines[i]));
    }
    const double x = geometry->positions[*hovered_][0];
    painter.setPen(QPen(QColor(theme::TEXT_MUTED), 1, Qt::DotLine));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
}

void ValueChart::mouseMoveEvent(QMouseEvent* event) {
    const auto geometry = value_chart_geometry(points_, width(), height());
    const auto index = geometry ? hovered_index(*geometry, event->position().x()) : std::nullopt;
    // Moves that stay nearest to the same point cause no repaint.
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
}

void ValueChart::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
}

}  // namespace vardant::ui
