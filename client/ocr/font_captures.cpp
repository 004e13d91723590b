// Captured templates: cells the matcher has read, saved as grey PNGs under
// the working folder, whose exact pixel pattern answers at once later.
#include "client/core/logger.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/font_pixels.h"
#include "client/ocr/image_match.h"
#include "client/ocr/ocr_log.h"
#include "client/ocr/png_file.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <system_error>

namespace vardant::ocr {
namespace {

// The error code overload answers false instead of throwing, so a path that cannot be queried
// counts as having no template and the capture goes on.
bool capture_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The bytes go through u8string because a path built from a plain char string is read in the
// platform's narrow encoding, which on Windows need not be UTF-8.
std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// PNG files of a captured folder in file-name order; none for a missing folder.
std::vector<std::filesystem::path> png_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that a failed type query skips this one entry and does not end
        // the loop.
        std::error_code type_ec;
        if (it->path().extension() == ".png" && it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    // Directory order is unspecified. Sorting makes the winner stable when two files give the same
    // lookup key, since the later file overwrites the earlier one.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return files;
}

// The grey cell cut to its text widened by 1 pixel, background set to 0;
// nothing when it has no text or the cut is under 3 pixels either way.
std::optional<cv::Mat> clean_capture(const cv::Mat& gray) {
    const cv::Mat binary = binarize_text(gray);
    const auto extent = text_extent(binary);
    if (!extent) return std::nullopt;
    int top = -1;
    int bottom = -1;
    // Finds the first and last row with at least MIN_COL_DENSITY ink pixels inside the text
    // columns. Sparser rows are dropped at the edges, but one between two dense rows stays in the
    // cut.
    for (int y = 0; y < binary.rows; ++y) {
        if (cv::countNonZero(binary.row(y).colRange(extent->x0, extent->x1)) < MIN_COL_DENSITY) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return std::nullopt;
    // x1 is exclusive while bottom is the last row itself, hence + 1 for one and + 2 for the
    // other. Columns 10 to 40 and rows 5 to 14 in a larger cell give x 9 to 41 and y 4 to 16, a
    // cut of 32x12. At the cell's border the margin is clipped away.
    const cv::Rect cut(cv::Point(std::max(0, extent->x0 - 1), std::max(0, top - 1)),
                       cv::Point(std::min(gray.cols, extent->x1 + 1), std::min(gray.rows, bottom + 2)));
    if (cut.width < 3 || cut.height < 3) return std::nullopt;
    return zero_background(gray(cut));
}

bool template_fits_cell(const cv::Mat& tpl, const cv::Mat& gray) {
    if (tpl.cols > gray.cols || tpl.rows > gray.rows) return false;
    const double score = best_correlation(zero_background(gray), tpl);
    // Written as a negated >= so that a NaN score is rejected too; score < CAPTURE_MIN_SCORE would
    // let it pass.
    if (!(score >= CAPTURE_MIN_SCORE)) {
        font_matcher_log().debug("Capture rejected: score={:.3f} < {:.2f}", score, CAPTURE_MIN_SCORE);
        return false;
    }
    return true;
}

// A failed write must not pass for a saved template, and a torn file must
// never stay behind: a rank file is never written twice.
bool write_template(const std::filesystem::path& path, const cv::Mat& image) {
    const bool written = write_png_atomically(path, image);
    if (!written) font_matcher_log().warning("Failed to write captured template {}", utf8_of(path));
    return written;
}

// Validates the cut against its cell, writes it and registers the cell's
// key. The key stays even when the write fails; the answer then is false.
bool save_capture(const std::filesystem::path& path, const cv::Mat& cut, const cv::Mat& gray_cell,
                  const std::string& name, std::unordered_map<std::string, std::string>& lookup) {
    if (!template_fits_cell(cut, gray_cell)) return false;
    const bool written = write_template(path, cut);
    // The key comes from the whole cell, not from the cut, because exact_hit later asks with whole
    // cells. A pattern already known under another name answers with this one from now on.
    if (const auto key = exact_lookup_key(gray_cell)) lookup[*key] = name;
    return written;
}

int png_count(const std::filesystem::path& folder) { return static_cast<int>(png_files(folder).size()); }

}  // namespace

// Needs skill_templates_ and rank_templates_ filled before it runs: a file whose name is not among
// them is passed over.
void FontMatcher::load_captured_templates() {
    captured_skill_lookup_.clear();
    captured_rank_lookup_.clear();
    const auto load = [](const std::filesystem::path& folder, const auto& templates, auto& lookup) {
        int count = 0;
        for (const auto& file : png_files(folder)) {
            std::string name = utf8_of(file.stem());
            // Undoes the replacement made by captured_file_name: "First_Aid" becomes "First Aid"
            // again, the form the templates are keyed by.
            std::replace(name.begin(), name.end(), '_', ' ');
            if (!templates.contains(name)) continue;
            const cv::Mat image = read_png(file, PngChannels::gray);
            if (image.empty()) continue;
            if (const auto key = exact_lookup_key(image)) lookup[*key] = name;
            ++count;
        }
        return count;
    };
    const int skills = load(folders_.captured_templates / "skills", skill_templates_, captured_skill_lookup_);
    const int ranks = load(folders_.captured_templates / "ranks", rank_templates_, captured_rank_lookup_);
    if (skills + ranks > 0)
        font_matcher_log().info("Loaded captured templates: {} skills, {} ranks", skills, ranks);
}

bool FontMatcher::capture_skill(const std::string& name, const cv::Mat& gray_cell) {
    const auto file_name = captured_file_name(name);
    if (!file_name) return false;
    const auto cut = clean_capture(gray_cell);
    if (!cut) return false;
    const auto folder = folders_.captured_templates / "skills";
    std::filesystem::create_directories(folder);
    const auto path = folder / path_from_utf8(*file_name);
    if (capture_exists(path)) {
        const cv::Mat stored = read_png(path, PngChannels::gray);
        // A stored file that still reaches CAPTURE_MIN_SCORE in this cell is kept, and false then
        // means that nothing new was saved. One that is unreadable, too large for the cell or
        // scores lower is replaced, provided the new cut passes the same check.
        if (!stored.empty() && template_fits_cell(stored, gray_cell)) return false;
        font_matcher_log().debug("Re-capturing stale skill template: {}", name);
    }
    return save_capture(path, *cut, gray_cell, name, captured_skill_lookup_);
}

bool FontMatcher::capture_rank(const std::string& name, const cv::Mat& gray_cell) {
    const auto file_name = captured_file_name(name);
    if (!file_name) return false;
    const auto folder = folders_.captured_templates / "ranks";
    std::filesystem::create_directories(folder);
    const auto path = folder / path_from_utf8(*file_name);
    // Unlike a skill template, a stored rank is never compared with the new cell: the file alone
    // ends the call, and the lookup stays as it is.
    if (capture_exists(path)) return false;
    const auto cut = clean_capture(gray_cell);
    if (!cut) return false;
    return save_capture(path, *cut, gray_cell, name, captured_rank_lookup_);
}

// Asks the disk, not the lookup, so a file that load_captured_templates passed over counts as
// well.
bool FontMatcher::has_captured_rank(const std::string& name) const {
    const auto file_name = captured_file_name(name);
    return file_name && capture_exists(folders_.captured_templates / "ranks" / path_from_utf8(*file_name));
}

int FontMatcher::captured_skill_count() const { return png_count(folders_.captured_templates / "skills"); }
int FontMatcher::captured_rank_count() const { return png_count(folders_.captured_templates / "ranks"); }
int FontMatcher::captured_digit_count() const { return png_count(folders_.captured_templates / "digits"); }

std::optional<std::string> exact_lookup_key(const cv::Mat& gray) {
    const cv::Mat binary = binarize_text(gray);
    if (cv::countNonZero(binary) == 0) return std::nullopt;
    // Bounds all the ink of the cell, whereas clean_capture keeps only one text run. The same ink
    // placed elsewhere in the cell gives the same key, as long as the margin is not clipped at a
    // border.
    const cv::Rect ink = cv::boundingRect(binary);
    const cv::Rect box(cv::Point(std::max(0, ink.x - 1), std::max(0, ink.y - 1)),
                       cv::Point(std::min(gray.cols, ink.br().x + 1), std::min(gray.rows, ink.br().y + 1)));
    std::string key;
    key.reserve(4 + static_cast<std::size_t>(box.area()));
    // The size goes in front so that boxes of different shape with the same run of bytes, such as
    // 2x6 and 3x4, get different keys. A box 12 high and 32 wide starts with the bytes 0, 12, 0,
    // 32 and makes a key of 4 + 384 = 388 bytes.
    for (const int v : {box.height, box.width}) {
        key.push_back(static_cast<char>((v >> 8) & 0xFF));
        key.push_back(static_cast<char>(v & 0xFF));
    }
    for (int y = box.y; y < box.br().y; ++y) {
        const auto* row = binary.ptr<char>(y);
        key.append(row + box.x, row + box.br().x);
    }
    return key;
}

std::optional<std::string> captured_file_name(const std::string& name) {
    // The name comes from the web service and becomes a file name: only names
    // that are one plain file name on every platform are ever written.
    if (name.empty() || name.back() == '.' || name.back() == ' ') return std::nullopt;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
            return std::nullopt;
    }
    // Windows reserves device names whatever their case or extension, so only the part before the
    // first dot is compared: "con.old" and "Con .x" both end up as "CON".
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::set<std::string, std::less<>> devices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    if (devices.contains(base)) return std::nullopt;
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '_');
    file += ".png";
    const std::filesystem::path folder("captured");
    if ((folder / path_from_utf8(file)).parent_path() != folder) return std::nullopt;
    return file;
}

}  // namespace vardant::ocr
