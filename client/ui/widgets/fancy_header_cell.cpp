#include "client/ui/widgets/fancy_header_cell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "client/ui/theme.h"

namespace vardant::ui {

namespace {
constexpr int kIndicatorWidth = 14;
constexpr char kSortAscending[] = "▲";
constexpr char kSortDescending[] = "▼";
}  // namespace

FancyHeaderCell::FancyHeaderCell(int column, const QString& caption, bool may_sort, QWidget* parent)
    : QWidget(parent), column_(column), may_sort_(may_sort) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setMinimumWidth(1);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(theme::TEXT));
    layout->addWidget(label, 1);
    indicator_ = new QLabel(this);
    indicator_->setTextFormat(Qt::PlainText);
    indicator_->setFixedWidth(kIndicatorWidth);
    indicator_->setAlignment(Qt::AlignCenter);
    layout->addWidget(indicator_);
    if (may_sort_) setCursor(Qt::PointingHandCursor);
}

void FancyHeaderCell::set_sort_indicator(const std::optional<QString>& direction, const std::optional<QString>& color) {
    if (!direction) {
        indicator_->clear();
        return;
    }
    indicator_->setText(QString::fromUtf8(*direction == "ASC" ? kSortAscending : kSortDescending));
    indicator_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px;").arg(color.value_or(QString::fromLatin1(theme::ACCENT))));
}

void FancyHeaderCell::mousePressEvent(QMouseEvent* event) {
    if (may_sort_ && event->button() == Qt::LeftButton) emit clicked(column_);
    QWidget::mousePressEvent(event);
}

}  // namespace vardant::ui
