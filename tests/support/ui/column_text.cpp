/*
 * Finds where a column's header text and its row 0 text begin by painting the view into an image
 * and scanning two rectangles of it. Both rectangles are first mapped from their own widget's
 * coordinates to the view's, so the two x values can be compared directly.
 */
#include "tests/support/ui/column_text.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTreeView>

namespace vardant::test {
namespace {

// The leftmost x of `area` holding a pixel at least 100 lighter than the
// area's darkest pixel.
std::optional<int> leftmost_text(const QImage& image, const QRect& area) {
    const QRect clipped = area.intersected(image.rect());
    // Brightness is judged against the area itself: with a darkest pixel of 30, text starts at
    // lightness 130. Above 155 no pixel can qualify, and an area outside the image gives nothing.
    int darkest = 255;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
    // Columns form the outer loop here, so the first hit is the leftmost one whatever its row.
    for (int x = clipped.left(); x <= clipped.right(); ++x)
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            if (QColor(image.pixel(x, y)).lightness() >= darkest + 100) return x;
    return std::nullopt;
}

QHeaderView* header_of(QAbstractItemView& view) {
    // The base view class has no common header accessor, so the concrete kind decides; other views
    // end up as null.
    if (auto* tree = qobject_cast<QTreeView*>(&view)) return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&view)) return table->horizontalHeader();
    return nullptr;
}

}  // namespace

std::optional<ColumnTextStarts> column_text_starts(QAbstractItemView& view, int column) {
    QHeaderView* header = header_of(view);
    // Row 0 must exist, because its cell is measured below.
    if (header == nullptr || header->isHidden() || view.model() == nullptr || view.model()->rowCount() == 0)
        return std::nullopt;
    const QImage image = view.grab().toImage();
    const QPoint header_origin = header->mapTo(&view, QPoint(0, 0));
    // Inset by the section's frame, so a border line is not taken for text.
    const QRect section = QRect(header_origin.x() + header->sectionViewportPosition(column),
                                header_origin.y(), header->sectionSize(column), header->height())
                              .adjusted(2, 2, -2, -2);
    // visualRect answers in viewport coordinates, and the viewport sits below the header, hence
    // the shift.
    const QRect cell = view.visualRect(view.model()->index(0, column))
                           .translated(view.viewport()->mapTo(&view, QPoint(0, 0)))
                           .adjusted(2, 2, -2, -2);
    const std::optional<int> header_x = leftmost_text(image, section);
    const std::optional<int> cell_x = leftmost_text(image, cell);
    if (!header_x || !cell_x) return std::nullopt;
    return ColumnTextStarts{*header_x, *cell_x};
}

}  // namespace vardant::test
