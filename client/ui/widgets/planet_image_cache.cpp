#include "client/ui/widgets/planet_image_cache.h"

#include <QImageReader>
#include <QSaveFile>
#include <QString>

#include <map>
#include <mutex>
#include <string>

#include "client/api/http_client.h"
#include "client/api/http_types.h"

namespace vardant::ui {

namespace {

QString qt_path(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Qt's default of 128 MB refuses maps above about 5800 x 5800 pixels. The
// limit is process-wide in Qt 6.4: every outside picture is capped by its
// byte size before it is decoded (planet pictures at max_bytes), and each
// decode stays below this limit.
void raise_allocation_limit_once() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(512); });
}

}  // namespace

std::string planet_slug(std::string_view name) {
    std::string slug;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += c;
        }
    }
    return slug;
}

std::optional<QImage> decode_image_file(const std::filesystem::path& file) {
    raise_allocation_limit_once();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    QImageReader reader(qt_path(file));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

namespace {

// The form a paint draws without converting it each time; a picture already
// in it is shared, not copied.
QImage in_drawing_form(QImage image) {
    const QImage::Format form =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return std::move(image).convertToFormat(form);
}

// The pictures decoded from the map folder while a view shows one: every
// load of the same file (its path, time and size unchanged) gets the same
// image data instead of a decode of its own. An entry whose image nobody else
// holds any more is dropped at the next load or release.
struct SharedDecodes {
    std::mutex mutex;
    std::map<std::string, QImage> images;

    void drop_unused() {
        std::erase_if(images, [](const auto& entry) { return entry.second.isDetached(); });
    }
};

SharedDecodes shared_decodes;

// The file's identity as far as its picture goes; empty when it cannot be read.
std::string file_key(const std::filesystem::path& file) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) return {};
    const auto size = std::filesystem::file_size(file, error);
    if (error) return {};
    return file.string() + '\n' + std::to_string(time.time_since_epoch().count()) + '\n' +
           std::to_string(size);
}

std::optional<QImage> decode_shared(const std::filesystem::path& file) {
    const std::string key = file_key(file);
    if (key.empty()) return std::nullopt;
    {
        const std::lock_guard lock(shared_decodes.mutex);
        shared_decodes.drop_unused();
        const auto found = shared_decodes.images.find(key);
        if (found != shared_decodes.images.end()) return found->second;
    }
    std::optional<QImage> image = decode_image_file(file);
    if (!image) return image;
    // In the form the map canvases draw, made here on the loading thread: the
    // canvases then share this data instead of converting a copy each.
    *image = in_drawing_form(std::move(*image));
    const std::lock_guard lock(shared_decodes.mutex);
    // Another load may have decoded the file meanwhile: its copy is the shared one.
    const auto [entry, added] = shared_decodes.images.try_emplace(key, *image);
    return entry->second;
}

constexpr int kSmallestLevel = 512;

// The levels made for each picture's data while somebody holds them.
struct SharedLevels {
    std::mutex mutex;
    std::map<qint64, std::weak_ptr<const PlanetLevels>> by_image;
};

SharedLevels shared_levels;

std::shared_ptr<const PlanetLevels> make_levels(const QImage& image) {
    auto levels = std::make_shared<PlanetLevels>();
    levels->push_back(in_drawing_form(image));
    // Halvings down to about a small screen's height; below that the picture
    // is never drawn smaller than its own pixels.
    while (levels->back().width() >= 2 * kSmallestLevel && levels->back().height() >= 2 * kSmallestLevel) {
        const QImage& last = levels->back();
        levels->push_back(last.scaled(last.width() / 2, last.height() / 2, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
    }
    return levels;
}

}  // namespace

std::shared_ptr<const PlanetLevels> planet_levels(const QImage& image) {
    if (image.isNull()) return nullptr;
    const qint64 key = image.cacheKey();
    {
        const std::lock_guard lock(shared_levels.mutex);
        std::erase_if(shared_levels.by_image, [](const auto& entry) { return entry.second.expired(); });
        if (const auto found = shared_levels.by_image.find(key); found != shared_levels.by_image.end())
            return found->second.lock();
    }
    // Made outside the lock: another picture's levels are not held up.
    std::shared_ptr<const PlanetLevels> made = make_levels(image);
    const std::lock_guard lock(shared_levels.mutex);
    // Another holder may have made them meanwhile: theirs are the shared ones.
    auto& entry = shared_levels.by_image[key];
    if (auto existing = entry.lock()) return existing;
    entry = made;
    return made;
}

void release_unused_planet_pictures() {
    const std::lock_guard lock(shared_decodes.mutex);
    shared_decodes.drop_unused();
}

PlanetImageCache::PlanetImageCache(std::filesystem::path folder, std::function<std::string()> site_base,
                                   std::chrono::milliseconds timeout, int64_t max_bytes)
    : folder_(std::move(folder)),
      site_base_(std::move(site_base)),
      timeout_(timeout),
      max_bytes_(max_bytes),
      http_(std::make_unique<api::HttpClient>()) {}

PlanetImageCache::~PlanetImageCache() = default;

std::filesystem::path PlanetImageCache::file_for(std::string_view slug) const {
    return folder_ / (std::string(slug) + ".jpg");
}

PlanetImageResult PlanetImageCache::load(std::string_view slug) {
    if (slug.empty()) return {};
    PlanetImageResult result;
    if (auto cached = decode_shared(file_for(slug))) {
        result.image = std::move(cached);
    } else {
        result = download(std::string(slug));
    }
    if (result.image) result.levels = planet_levels(*result.image);
    return result;
}

PlanetImageResult PlanetImageCache::download(const std::string& slug) {
    PlanetImageResult result;
    result.url = site_base_() + "/" + slug + ".jpg";
    const std::filesystem::path target = file_for(slug);

    QSaveFile file(qt_path(target));
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = "cannot write " + target.string() + ": " + file.errorString().toStdString();
        return result;
    }
    int64_t received = 0;
    bool too_large = false;
    bool write_failed = false;
    api::HttpRequest request;
    request.url = result.url;
    request.timeout = timeout_;
    request.accept_encoding.clear();
    request.follow_same_origin_redirects = false;
    request.sink = [&](std::string_view chunk) {
        received += static_cast<int64_t>(chunk.size());
        if (received > max_bytes_) {
            too_large = true;
            return false;
        }
        if (file.write(chunk.data(), static_cast<qint64>(chunk.size())) !=
            static_cast<qint64>(chunk.size())) {
            write_failed = true;
            return false;
        }
        return true;
    };
    const api::HttpResult outcome = http_->send(request);

    if (too_large) {
        result.error = "image exceeds " + std::to_string(max_bytes_) + " bytes";
    } else if (write_failed) {
        result.error = "cannot write " + target.string() + ": " + file.errorString().toStdString();
    } else if (!outcome.has_response()) {
        result.error = outcome.description();
    } else if (const int status = outcome.response().status; status < 200 || status > 299) {
        result.error = outcome.description();
    }
    if (!result.error.empty()) {
        file.cancelWriting();
        file.commit();  // removes the temporary file
        return result;
    }
    if (!file.commit()) {
        result.error = "cannot write " + target.string() + ": " + file.errorString().toStdString();
        return result;
    }
    result.image = decode_shared(target);
    if (!result.image) result.error = "image does not decode";
    return result;
}

}  // namespace vardant::ui
