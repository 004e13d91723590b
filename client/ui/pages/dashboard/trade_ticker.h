#pragma once
// The trade ticker: trade-chat lines with their item and waypoint links. A
// waypoint link copies the waypoint for the game's chat; any other link opens
// in the system browser. GUI thread only.
#include <chrono>

#include <QTextBrowser>

#include "client/ui/pages/dashboard/trade_format.h"

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class TradeTicker : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int MAX_TICKER_LINES = 200;

    // `settle`: how long the log's width must stay unchanged before its lines
    // are laid out at it.
    TradeTicker(platform::UrlOpener& url_opener, int copied_tip_ms, QWidget* parent = nullptr,
                std::chrono::milliseconds settle = std::chrono::milliseconds(100));

    void add_line(std::string_view channel, std::string_view username, std::string_view message,
                  std::string_view base_url, const ItemLookup& items);
    // What a click on the link `url` does.
    void follow(const QUrl& url);

    int line_count() const { return line_count_; }

private:
    platform::UrlOpener& url_opener_;
    int copied_tip_ms_;
    int line_count_ = 0;
};

}  // namespace vardant::ui
