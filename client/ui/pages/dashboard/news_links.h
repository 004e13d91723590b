#pragma once
// The outside addresses the article view knows: the two video sites whose
// embedded players become thumbnails or links. They live here alone, so the
// rewrite rules name no host and tests can point the stills at the fake.
#include <string>
#include <string_view>
#include <vector>

namespace vardant::ui {

struct NewsLinks {
    // First video site: hosts whose "/embed/{id}" players become thumbnails.
    std::vector<std::string> video_embed_hosts{"youtube.com", "www.youtube.com"};
    // Its still pictures: base + "/vi/{id}/hqdefault.jpg".
    std::string video_still_base = "https://i.ytimg.com";
    // Its watch page: base + "/watch?v={id}".
    std::string video_watch_base = "https://www.youtube.com";
    // Second video site: "/video/{id}" players on these hosts become links.
    std::vector<std::string> player_hosts{"player.vimeo.com", "vimeo.com"};
    // Its video page: base + "/{id}".
    std::string player_page_base = "https://vimeo.com";

    std::string still_url(std::string_view video_id) const;
    std::string watch_url(std::string_view video_id) const;
    std::string player_page_url(std::string_view video_id) const;
};

}  // namespace vardant::ui
