#pragma once
// One post of the news list: source badge, title and relative date. Rows are
// made once and reused by later replies. GUI thread only.
#include <chrono>

#include <QFrame>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QLabel;

namespace vardant::ui {

// "EU News" for the game's feed ("steam"), "Vardant" for any other source.
QString source_badge_text(const std::string& source);
// The look of the rows, for the widget that holds them.
QString news_rows_style();

class NewsRow : public QFrame {
    Q_OBJECT
public:
    static constexpr int BADGE_WIDTH = 52;

    explicit NewsRow(QWidget* parent = nullptr);

    void set_data(const Json& post, std::chrono::system_clock::time_point now);
    // The post's relative date as of `now`.
    void show_date(std::chrono::system_clock::time_point now);
    const Json& post() const { return post_; }

    QLabel* badge() const { return badge_; }
    QLabel* title() const { return title_; }
    QLabel* date() const { return date_; }

signals:
    void clicked(const vardant::Json& post);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Json post_;
    QLabel* badge_;
    QLabel* title_;
    QLabel* date_;
};

}  // namespace vardant::ui
