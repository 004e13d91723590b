#include "client/ui/pages/dashboard/news_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/news_dates.h"
#include "client/ui/theme.h"

namespace vardant::ui {

QString source_badge_text(const std::string& source) {
    return source == "steam" ? QStringLiteral("EU News") : QStringLiteral("Vardant");
}

QString news_rows_style() {
    // One sheet for all rows, set on their list: a sheet per row costs more
    // than the rows themselves. The own posts' badge is the accent at one
    // eighth, written as rgba, since a "#rrggbbaa" text reads as #aarrggbb in Qt.
    using namespace theme;
    return QStringLiteral(
               "QFrame#newsRow { background: transparent; border: none; border-bottom: 1px solid %1; }"
               "QFrame#newsRow:hover { background: %2; }"
               "QLabel#newsBadgeSteam, QLabel#newsBadgeOwn { font-size: 10px; font-weight: bold; padding: "
               "1px 4px;"
               " border-radius: 3px; }"
               "QLabel#newsBadgeSteam { color: #66c0f4; background: #1b2838; }"
               "QLabel#newsBadgeOwn { color: %3; background: rgba(96, 176, 255, 32); }"
               "QLabel#newsTitle { color: %4; font-size: 12px; background: transparent; }"
               "QLabel#newsDate { color: %5; font-size: 11px; background: transparent; }")
        .arg(QLatin1String(BORDER), QLatin1String(HOVER), QLatin1String(ACCENT), QLatin1String(TEXT),
             QLatin1String(TEXT_MUTED));
}

NewsRow::NewsRow(QWidget* parent)
    : QFrame(parent), badge_(new QLabel(this)), title_(new QLabel(this)), date_(new QLabel(this)) {
    setObjectName(QStringLiteral("newsRow"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(8);
    // At least the badge width; a wider font than the look's own must not cut "EU News".
    badge_->setMinimumWidth(BADGE_WIDTH);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    badge_->setAlignment(Qt::AlignCenter);
    title_->setObjectName(QStringLiteral("newsTitle"));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    date_->setObjectName(QStringLiteral("newsDate"));
    layout->addWidget(badge_);
    layout->addWidget(title_, 1);
    layout->addWidget(date_);
}

void NewsRow::set_data(const Json& post, std::chrono::system_clock::time_point now) {
    post_ = post;
    const std::string source = text_member(post, "source", "vardant");
    show_plain(badge_, source_badge_text(source));
    const QString badge_name =
        source == "steam" ? QStringLiteral("newsBadgeSteam") : QStringLiteral("newsBadgeOwn");
    if (badge_->objectName() != badge_name) {
        badge_->setObjectName(badge_name);
        // Object names are matched when the sheet is applied: apply it again.
        badge_->style()->unpolish(badge_);
        badge_->style()->polish(badge_);
    }
    show_plain(title_, QString::fromStdString(text_member(post, "title")));
    show_date(now);
}

void NewsRow::show_date(std::chrono::system_clock::time_point now) {
    show_plain(date_, QString::fromStdString(time_ago(text_member(post_, "date"), now)));
}

void NewsRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !post_.is_null()) emit clicked(post_);
    QFrame::mousePressEvent(event);
}

}  // namespace vardant::ui
