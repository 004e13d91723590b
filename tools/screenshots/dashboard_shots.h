#pragma once
// Shots of the dashboard: the start page with its tickers filled, an article
// with its video thumbnails, and a post shown by its summary.
#include <QImage>

namespace vardant::tools {

struct ShotContext;

// The tickers get five globals, the catch-up and three trade lines through the bus.
QImage dashboard_overview_shot(ShotContext& context);
QImage dashboard_article_shot(ShotContext& context);
QImage dashboard_summary_shot(ShotContext& context);

}  // namespace vardant::tools
