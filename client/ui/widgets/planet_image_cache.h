#pragma once
// The planet image rule, shared by the map views and the item detail
// overlay's map tab: a planet's map picture is "{slug}.jpg" in the "maps"
// folder of the data cache, downloaded from "{site base}/{slug}.jpg" when it
// is missing or does not decode, and kept without expiry.
#include <QImage>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::api {
class HttpClient;
}  // namespace vardant::api

namespace vardant::ui {

// Only ASCII letters and digits of the name, lower-cased: "Asteroid F.O.M.A"
// gives "asteroidfoma". A name of punctuation only gives "", which has no picture.
std::string planet_slug(std::string_view name);

// The picture folder's name inside the data client's cache folder.
inline constexpr std::string_view IMAGE_CACHE_DIR = "maps";

// A planet picture in the form the map canvases draw, and its pre-scaled
// halvings, largest first.
using PlanetLevels = std::vector<QImage>;

struct PlanetImageResult {
    std::optional<QImage> image;
    // The picture's levels, made on the loading thread; a view that keeps
    // them until its canvas takes the picture spares the window's thread the
    // scaling.
    std::shared_ptr<const PlanetLevels> levels;
    // The address asked, empty when nothing was downloaded.
    std::string url;
    // Why a download gave no picture, empty otherwise.
    std::string error;
};

// Safe on any thread, and several loads of one slug may run at once: a file
// is written under a unique temporary name and renamed into place, so a
// reader never sees half a file and two writers never mix. It does not log;
// the caller logs a failed download with `url` and `error`.
class PlanetImageCache {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{30000};
    static constexpr int64_t DEFAULT_MAX_BYTES = int64_t{64} << 20;

    // `site_base` answers the site's base address without a trailing "/"; it
    // is asked on each download, so a changed setting takes effect at once.
    PlanetImageCache(std::filesystem::path folder, std::function<std::string()> site_base,
                     std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
                     int64_t max_bytes = DEFAULT_MAX_BYTES);
    ~PlanetImageCache();
    PlanetImageCache(const PlanetImageCache&) = delete;
    PlanetImageCache& operator=(const PlanetImageCache&) = delete;

    // The cached picture when it decodes, else a fresh download. An empty
    // slug gives nothing, with no request and no file. While any view holds a
    // picture, a load of the same file gets the same image data, not a
    // decode of its own.
    PlanetImageResult load(std::string_view slug);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file_for(std::string_view slug) const;

private:
    PlanetImageResult download(const std::string& slug);

    std::filesystem::path folder_;
    std::function<std::string()> site_base_;
    std::chrono::milliseconds timeout_;
    int64_t max_bytes_;
    std::unique_ptr<api::HttpClient> http_;
};

// Drops the shared pictures that no view holds any more; a view that lets
// its picture go calls it. Any thread.
void release_unused_planet_pictures();

// The levels of a picture, shared by everyone holding them for the same
// image data (the page, the overlay, an item card's map): made by the first
// call while nobody holds them. Any thread. Making them takes a while for a
// large picture (about 130 ms for 8192 x 8192).
std::shared_ptr<const PlanetLevels> planet_levels(const QImage& image);

// Decodes a picture file; nothing when it is missing or does not decode.
// Raises Qt's decoder allocation limit on first use (see the .cpp).
std::optional<QImage> decode_image_file(const std::filesystem::path& file);

}  // namespace vardant::ui
