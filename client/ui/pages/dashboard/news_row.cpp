#include "client/ui/pages/dashboard/news_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/news_dates.h"
#include "client/ui/theme.h"

namespace vardant::ui {

QString source_badge_text(const std::string& source) {
    return source == "steam" ? QStringLiteral("EU News") : QStringLiteral("Vardant");
}

QString source_badge_style(const std::string& source) {
    // The accent at one eighth: written as rgba, since a "#rrggbbaa" text
    // reads as #aarrggbb in Qt.
    const QString colors = source == "steam" ? QStringLiteral("color: #66c0f4; background: #1b2838;")
                                             : QStringLiteral("color: %1; background: rgba(96, 176, 255, 32);")
                                                   .arg(QLatin1String(theme::ACCENT));
    return colors + QStringLiteral(" font-size: 10px; font-weight: bold; padding: 1px 4px; border-radius: 3px;");
}

NewsRow::NewsRow(QWidget* parent)
    : QFrame(parent), badge_(new QLabel(this)), title_(new QLabel(this)), date_(new QLabel(this)) {
    setObjectName(QStringLiteral("newsRow"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QFrame#newsRow { background: transparent; border: none; border-bottom: 1px solid %1; }"
                                 "QFrame#newsRow:hover { background: %2; }")
                      .arg(QLatin1String(theme::BORDER), QLatin1String(theme::HOVER)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    // At least the badge width; a wider font than the look's own must not cut "EU News".
    badge_->setMinimumWidth(BADGE_WIDTH);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    badge_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                              .arg(QLatin1String(theme::TEXT)));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    date_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;")
                             .arg(QLatin1String(theme::TEXT_MUTED)));
    layout->addWidget(badge_);
    layout->addWidget(title_, 1);
    layout->addWidget(date_);
}

void NewsRow::set_data(const Json& post, std::chrono::system_clock::time_point now) {
    post_ = post;
    const std::string source = text_member(post, "source", "vardant");
    show_plain(badge_, source_badge_text(source));
    badge_->setStyleSheet(source_badge_style(source));
    show_plain(title_, QString::fromStdString(text_member(post, "title")));
    show_plain(date_, QString::fromStdString(time_ago(text_member(post, "date"), now)));
}

void NewsRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !post_.is_null()) emit clicked(post_);
    QFrame::mousePressEvent(event);
}

}  // namespace vardant::ui
