#include "client/ui/outside_text.h"

#include <QByteArray>
#include <QLabel>
#include <QUrl>

#include "client/platform/url_opener.h"

namespace vardant::ui {

void show_plain(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plain_tooltip(const QString& text) {
    // An empty text must stay empty: Qt shows no tool tip only for "".
    if (text.isEmpty()) return {};
    // The wrapper makes Qt take the tip as rich text (so the escaped markup
    // shows literally); pre-wrap keeps the line breaks and runs of blanks.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

QString first_characters(const QString& text, qsizetype count) {
    qsizetype end = 0;
    for (qsizetype seen = 0; end < text.size() && seen < count; ++seen) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.first(end);
}

bool is_web_link(const std::string& url) {
    // Strict parsing: the opener passes the text on byte for byte, so what is
    // checked here must be exactly what the browser gets.
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool open_web_link(platform::UrlOpener& opener, const std::string& url) {
    if (!is_web_link(url)) return false;
    opener.open(url);
    return true;
}

}  // namespace vardant::ui
