/*
 * Joins a video id, unchanged, to one of the configurable bases; each method adds the slash
 * itself, so a base is written without one at the end.
 */
#include "client/ui/pages/dashboard/news_links.h"

namespace vardant::ui {

std::string NewsLinks::still_url(std::string_view video_id) const {
    return video_still_base + "/vi/" + std::string(video_id) + "/hqdefault.jpg";
}

std::string NewsLinks::watch_url(std::string_view video_id) const {
    return video_watch_base + "/watch?v=" + std::string(video_id);
}

std::string NewsLinks::player_page_url(std::string_view video_id) const {
    return player_page_base + "/" + std::string(video_id);
}

}  // namespace vardant::ui
