/*
 * Fills a fixed set of labels that is created once, so showing another item only rewrites texts
 * and colour. Geometry and content arrive separately: configure_columns sizes the labels and the
 * row, while set_data stores the two indexes and replaces the texts. Mouse signals carry the row's
 * own pointer, so display_position and item_index tell a receiver what the row holds at that
 * moment.
 */
#include "client/ui/widgets/fancy_table_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <numeric>

#include "client/ui/widgets/fancy_table_widths.h"

namespace vardant::ui {

FancyTableRow::FancyTableRow(int label_count, int row_height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(row_height);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < label_count; ++i) {
        auto* label = new QLabel(this);
        // Names come from the web service: never guess rich text.
        label->setTextFormat(Qt::PlainText);
        label->setFixedHeight(row_height);
        layout->addWidget(label);
        labels_.push_back(label);
    }
    layout->addStretch(1);
}

void FancyTableRow::configure_columns(const std::vector<int>& widths,
                                      const std::vector<Qt::Alignment>& alignments) {
    // Skips the relayout when a reused row already has this geometry.
    if (widths == widths_ && alignments == alignments_) return;
    widths_ = widths;
    alignments_ = alignments;
    int total = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // With three labels and widths {80, 120}, the third label gets 50 and the row becomes 250
        // wide.
        const int width = i < widths.size() ? widths[i] : MISSING_COLUMN_WIDTH;
        const Qt::Alignment horizontal = i < alignments.size() ? alignments[i] : Qt::AlignLeft;
        labels_[i]->setFixedWidth(width);
        labels_[i]->setAlignment(horizontal | Qt::AlignVCenter);
        total += width;
    }
    setFixedWidth(total);
}

void FancyTableRow::set_data(int display_position, int item_index, const std::vector<QString>& texts,
                             const QColor& background) {
    display_position_ = display_position;
    item_index_ = item_index;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // Every label is written, even past the end of texts; otherwise a reused row would keep
        // cells of its former item.
        labels_[i]->setText(i < texts.size() ? texts[i] : QString());
    }
    set_background(background);
}

void FancyTableRow::set_background(const QColor& background) {
    // A new row holds an invalid colour, so its first valid one passes this check and schedules a
    // repaint.
    if (background == background_) return;
    background_ = background;
    update();
}

QString FancyTableRow::text(int label) const {
    // The test for a negative label must come before the cast, which would turn it into a huge
    // index.
    return label >= 0 && label < label_count() ? labels_[static_cast<size_t>(label)]->text() : QString();
}

void FancyTableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Child widgets paint after their parent, so the labels' text lands on top of this fill.
    painter.fillRect(rect(), background_);
}

void FancyTableRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressed(this);
    QWidget::mousePressEvent(event);
}

// Not passed on: QWidget would treat the second press as another press, and
// the first press of a double click has already been reported.
void FancyTableRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit double_clicked(this);
    event->accept();
}

void FancyTableRow::enterEvent(QEnterEvent* event) {
    emit entered(this);
    QWidget::enterEvent(event);
}

void FancyTableRow::leaveEvent(QEvent* event) {
    emit left(this);
    QWidget::leaveEvent(event);
}

}  // namespace vardant::ui
