/*
 * Builds one column heading from a plain-text caption that stretches and a fixed-width arrow label
 * beside it. The static width calculation uses the same margins, spacing, font size and weight as
 * the constructor, so the two have to change together. Clicks go out as a signal carrying the
 * column index, and the arrow changes only when the owner calls the setter.
 */
#include "client/ui/widgets/fancy_header_cell.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QtMath>

#include "client/ui/theme.h"

namespace vardant::ui {

namespace {
constexpr int kIndicatorWidth = 14;
constexpr int kMargin = 8;
constexpr int kSpacing = 4;
constexpr int kCaptionPixels = 12;
constexpr char kSortAscending[] = "▲";
constexpr char kSortDescending[] = "▼";
}  // namespace

FancyHeaderCell::FancyHeaderCell(int column, const QString& caption, bool may_sort, QWidget* parent)
    : QWidget(parent), column_(column), may_sort_(may_sort) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, 0, kMargin, 0);
    layout->setSpacing(kSpacing);
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    // Lets the layout squeeze the caption in a narrow column; otherwise its text width would be
    // the minimum and push the arrow out of the cell.
    label->setMinimumWidth(1);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;")
                             .arg(theme::TEXT)
                             .arg(kCaptionPixels));
    layout->addWidget(label, 1);
    indicator_ = new QLabel(this);
    indicator_->setTextFormat(Qt::PlainText);
    indicator_->setFixedWidth(kIndicatorWidth);
    indicator_->setAlignment(Qt::AlignCenter);
    layout->addWidget(indicator_);
    if (may_sort_) setCursor(Qt::PointingHandCursor);
}

// A caption measuring 50.2 pixels needs 2 * 8 + 51 + 1 + 4 + 14 = 86.
int FancyHeaderCell::needed_width(const QString& caption, QFont font) {
    font.setPixelSize(kCaptionPixels);
    font.setBold(true);
    // Rounded up: the label's own measure may come out a pixel wider.
    return 2 * kMargin + qCeil(QFontMetricsF(font).horizontalAdvance(caption)) + 1 + kSpacing +
           kIndicatorWidth;
}

void FancyHeaderCell::set_sort_indicator(const std::optional<QString>& direction,
                                         const std::optional<QString>& color) {
    if (!direction) {
        indicator_->clear();
        return;
    }
    indicator_->setText(QString::fromUtf8(*direction == "ASC" ? kSortAscending : kSortDescending));
    indicator_->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;")
                                  .arg(color.value_or(QString::fromLatin1(theme::ACCENT))));
}

void FancyHeaderCell::mousePressEvent(QMouseEvent* event) {
    // The signal goes out before the base class handles the press, so the owner may already have
    // replaced this cell by then.
    if (may_sort_ && event->button() == Qt::LeftButton) emit clicked(column_);
    QWidget::mousePressEvent(event);
}

}  // namespace vardant::ui
