/*
 * Shows trade messages as lines of a text browser and handles clicks on their links itself.
 * add_line formats a message to HTML and appends it under the line limit; a click arrives through
 * anchorClicked in follow, which copies a waypoint or opens a web address. A helper object lays
 * the lines out again when the log's width has changed.
 */
#include "client/ui/pages/dashboard/trade_ticker.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScrollBar>
#include <QToolTip>

#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/settled_width.h"
#include "client/ui/pages/dashboard/ticker_lines.h"

namespace vardant::ui {

TradeTicker::TradeTicker(platform::UrlOpener& url_opener, int copied_tip_ms, QWidget* parent,
                         std::chrono::milliseconds settle)
    : QTextBrowser(parent), url_opener_(url_opener), copied_tip_ms_(copied_tip_ms) {
    // With this off the browser does not load a clicked target into itself, but still emits
    // anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Lines come and go for the whole run: an undo history would keep them all.
    document()->setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextBrowser::anchorClicked, this, &TradeTicker::follow);
    // The helper makes itself a child of the log, which deletes it, so no pointer is kept.
    new SettledWidth(*this, settle, [this] {
        if (lineWrapColumnOrWidth() == viewport()->width()) return;
        // Its lines wrap anew: a log that showed its newest line still does.
        QScrollBar* bar = verticalScrollBar();
        // Read before the new wrap width, which changes the bar's maximum.
        const bool at_bottom = bar->value() >= bar->maximum();
        setLineWrapColumnOrWidth(viewport()->width());
        if (at_bottom) bar->setValue(bar->maximum());
    });
}

void TradeTicker::add_line(std::string_view channel, std::string_view username, std::string_view message,
                           std::string_view base_url, const ItemLookup& items) {
    const std::string line = trade_line(channel, username, format_trade_message(message, base_url, items));
    append_ticker_line(*this, QString::fromStdString(line), line_count_, MAX_TICKER_LINES);
}

void TradeTicker::follow(const QUrl& url) {
    if (url.scheme() == QLatin1String("wp")) {
        // Drops the three characters of "wp:" and puts back the brackets, which the link target
        // does not hold.
        const QString waypoint = url.toString(QUrl::FullyDecoded).mid(3);
        QGuiApplication::clipboard()->setText(QStringLiteral("[") + waypoint + QStringLiteral("]"));
        QToolTip::showText(QCursor::pos(), QStringLiteral("Copied!"), this, {}, copied_tip_ms_);
        return;
    }
    open_web_link(url_opener_, url.toEncoded().toStdString());
}

}  // namespace vardant::ui
