#include "client/ui/outside_text.h"

#include <QLabel>

#include "client/platform/url_opener.h"

namespace vardant::ui {

void show_plain(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plain_tooltip(const QString& text) { return text.toHtmlEscaped(); }

bool is_web_link(const std::string&) { return false; }

bool open_web_link(platform::UrlOpener& opener, const std::string& url) {
    if (!is_web_link(url)) return false;
    opener.open(url);
    return true;
}

}  // namespace vardant::ui
