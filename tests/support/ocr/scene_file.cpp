/*
 * Turns a JSON scene description into a SceneDescription and renders that into a folder of
 * fixtures. Parsing is strict: an unknown key or a value of the wrong type throws instead of
 * falling back to a default. read_scene_file comes first, apply_variant may then change how the
 * text is drawn, and write_scene ends the path. It renders the capture, puts the templates into a
 * staging folder and asks scene_problems before it fills the output folder. The packs, the cached
 * lists and the rank steps of the truth come from the same refdata folder.
 */
#include "tests/support/ocr/scene_file.h"

#include "client/ocr/png_file.h"
#include "tests/support/ocr/pack_builder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

// The attribute lets callers such as get end on this call without returning a value. Keys inside a
// row arrive with their path, such as rows[2].points.
[[noreturn]] void bad(const std::string& key, const std::string& why) {
    throw std::runtime_error("scene key \"" + key + "\": " + why);
}

// `where` is a prefix that ends in a dot, or empty at the top level. Without this check a
// misspelled key would quietly leave its field at the default.
void only_keys(const Json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) bad(where.empty() ? "scene" : where, "must be an object");
    for (const auto& item : object.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; }))
            bad(where + item.key(), "unknown key");
    }
}

// Only a missing key yields the fallback. An explicit null counts as present, fails the conversion
// and is reported as a wrong type; parse_scene therefore handles null itself for panel and total.
template <class T>
T get(const Json& object, const char* key, T fallback, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    try {
        return it->template get<T>();
    } catch (const Json::exception&) {
        bad(where + key, "wrong type");
    }
}

// [k, m]: k teal columns and m of 5 rows teal in the next one.
std::pair<int, int> bar_fill(const Json& row, const char* key, int width, const std::string& where) {
    const auto it = row.find(key);
    if (it == row.end()) return {0, 0};
    // The integer test has to come before get<int>, which would turn 2.5 into 2 without an error.
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() || !(*it)[1].is_number_integer())
        bad(where + key, "must be [columns, partial rows]");
    const int columns = (*it)[0].get<int>();
    const int partial = (*it)[1].get<int>();
    // A full bar has no next column: with a width of 200, [200, 0] passes and [200, 1] is refused.
    // Partial rows stop one short of kBarRows, since a complete column belongs in the first
    // number.
    if (columns < 0 || columns > width || partial < 0 || partial >= kBarRows || (columns == width && partial))
        bad(where + key, "outside the bar");
    return {columns, partial};
}

SceneRow parse_row(const Json& row, std::size_t index) {
    const std::string where = "rows[" + std::to_string(index) + "].";
    only_keys(row, where,
              {"name", "rank", "points", "rank_bar", "points_bar", "orange", "points_spacing",
               "bright_pixels", "bright_x"});
    SceneRow out;
    out.name = get<std::string>(row, "name", "", where);
    out.rank = get<std::string>(row, "rank", "", where);
    out.points = get<std::string>(row, "points", "", where);
    out.bright_pixels = get<int>(row, "bright_pixels", 0, where);
    out.bright_x = get<int>(row, "bright_x", 440, where);
    // Painted pixels are counted in lines of ten columns from bright_x, so bright_x may be 198 to
    // 460. The default of 440 lies in the trimmed columns: 50 pixels there count for the untrimmed
    // name area but not for the trimmed one, which page_discarded takes as a miss.
    if (out.bright_pixels < 0 || out.bright_pixels > 120 || out.bright_x < 198 || out.bright_x + 10 > 470)
        bad(where + "bright_pixels", "at most 120 pixels, ten columns inside the name column");
    if (out.name.empty() && out.bright_pixels == 0) bad(where + "name", "missing");
    // row_current_points hands up to kMaxPointsDigits of these to std::stod, which throws on text
    // that is no number. Empty points pass and count as 0.
    if (!std::all_of(out.points.begin(), out.points.end(), [](char c) { return c >= '0' && c <= '9'; }))
        bad(where + "points", "digits only");
    std::tie(out.rank_bar_columns, out.rank_bar_partial_rows) =
        bar_fill(row, "rank_bar", kRankBarX1 - kRankBarX0, where);
    std::tie(out.points_bar_columns, out.points_bar_partial_rows) =
        bar_fill(row, "points_bar", kPointsBarX1 - kPointsBarX0, where);
    out.orange_points = get<bool>(row, "orange", false, where);
    out.points_letter_spacing = get<double>(row, "points_spacing", 0.0, where);
    return out;
}

RenderOptions parse_text(const Json& text) {
    only_keys(text, "text.", {"pen_offset_x", "letter_spacing", "gamma", "blur_sigma"});
    RenderOptions options;
    options.pen_offset_x = get<double>(text, "pen_offset_x", 0.0, "text.");
    options.letter_spacing = get<double>(text, "letter_spacing", 0.0, "text.");
    options.gamma = get<double>(text, "gamma", 1.0, "text.");
    options.blur_sigma = get<double>(text, "blur_sigma", 0.0, "text.");
    return options;
}

// The packs exactly as the build renders them for the tests.
void write_scene_packs(const fs::path& refdata, const fs::path& stpk) {
    static const GlyphRenderer renderer;
    fs::create_directories(stpk);
    build_digit_pack(renderer, 13, 8, 12, 4).write(stpk / "digits.stpk");
    // The names come from the same files that write_scene copies into data/, so packs and caches
    // list the same entries.
    build_text_pack(renderer, read_reference_names(refdata / "skill_reference.json"), 13)
        .write(stpk / "skill_names.stpk");
    build_text_pack(renderer, read_reference_names(refdata / "skill_ranks.json"), 13)
        .write(stpk / "skill_ranks.stpk");
}

}  // namespace

Json read_json_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    try {
        return Json::parse(in);
    } catch (const Json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

std::vector<std::string> read_reference_names(const fs::path& file) {
    std::vector<std::string> names;
    for (const Json& item : read_json_file(file)) names.push_back(item.at("name").get<std::string>());
    return names;
}

SceneDescription parse_scene(const Json& description, const fs::path& scene_dir) {
    only_keys(description, "",
              {"name", "capture", "panel", "all_categories", "indicator_orange_share", "teal_bars",
               "bright_title_band", "title_noise", "noise_seed", "black", "pagination", "total", "text",
               "rows", "on_limit", "refdata"});
    SceneDescription out;
    out.name = get<std::string>(description, "name", "", "");
    PanelScene& scene = out.scene;
    // Without the key, capture and panel keep PanelScene's defaults; a null panel is different and
    // removes it.
    if (const auto it = description.find("capture"); it != description.end()) {
        const auto size = get<std::vector<int>>(description, "capture", {}, "");
        if (size.size() != 2 || size[0] <= 0 || size[1] <= 0) bad("capture", "must be [width, height]");
        scene.capture = cv::Size(size[0], size[1]);
    }
    if (const auto it = description.find("panel"); it != description.end()) {
        if (it->is_null()) {
            scene.panel.reset();
        } else {
            const auto at = get<std::vector<int>>(description, "panel", {}, "");
            if (at.size() != 2) bad("panel", "must be [x, y] or null");
            scene.panel = cv::Point(at[0], at[1]);
        }
    }
    scene.all_categories = get<bool>(description, "all_categories", true, "");
    scene.indicator_orange_share = get<double>(description, "indicator_orange_share", 1.0, "");
    scene.teal_bars = get<bool>(description, "teal_bars", true, "");
    scene.bright_title_band = get<bool>(description, "bright_title_band", false, "");
    scene.title_noise = get<double>(description, "title_noise", 0.0, "");
    scene.noise_seed = get<unsigned>(description, "noise_seed", 7u, "");
    scene.black = get<bool>(description, "black", false, "");
    scene.pagination = get<std::string>(description, "pagination", "", "");
    if (const auto it = description.find("text"); it != description.end()) scene.text = parse_text(*it);
    if (const auto it = description.find("rows"); it != description.end()) {
        if (!it->is_array()) bad("rows", "must be a list");
        for (std::size_t i = 0; i < it->size(); ++i) scene.rows.push_back(parse_row((*it)[i], i));
    }
    // The game shows the sum of every skill; a page of a scene shows its own.
    if (const auto it = description.find("total"); it == description.end()) {
        // Needs the parsed rows, so it has to come after them. A description without rows leaves
        // the total untouched, as an explicit null does.
        if (!scene.rows.empty()) scene.total = page_total(scene.rows);
    } else if (!it->is_null()) {
        // scene_truth passes this to std::stoll, so it has to start with a number; an empty string
        // becomes a null total there.
        scene.total = get<std::string>(description, "total", "", "");
    }
    for (const auto& name : get<std::vector<std::string>>(description, "on_limit", {}, "")) {
        // These are the names scene_problems looks up. A new check needs its name here too, or no
        // scene file could declare it.
        static const std::set<std::string> known = {"title_band",  "header_band", "body_dark", "cyan",
                                                    "title_score", "name_gap",    "max_digits"};
        if (!known.count(name)) bad("on_limit", "unknown limit \"" + name + "\"");
        out.on_limit.insert(name);
    }
    // A relative refdata starts from the scene's folder; an absolute one replaces that folder, as
    // operator/ of a path does.
    out.refdata_dir = scene_dir / get<std::string>(description, "refdata", "../refdata", "");
    return out;
}

SceneDescription read_scene_file(const fs::path& file) {
    SceneDescription out = parse_scene(read_json_file(file), file.parent_path());
    if (out.name.empty()) out.name = file.stem().string();
    return out;
}

const std::vector<RobustnessVariant>& robustness_variants() {
    // Built once, on the first call. Each variant starts from default options and changes a single
    // value.
    static const std::vector<RobustnessVariant> variants = [] {
        std::vector<RobustnessVariant> out;
        const auto add = [&](std::string name, auto change) {
            RenderOptions options;
            change(options);
            out.push_back({std::move(name), options});
        };
        add("pen_0.25", [](RenderOptions& o) { o.pen_offset_x = 0.25; });
        add("pen_0.5", [](RenderOptions& o) { o.pen_offset_x = 0.5; });
        add("pen_0.75", [](RenderOptions& o) { o.pen_offset_x = 0.75; });
        add("spacing_+1", [](RenderOptions& o) { o.letter_spacing = 1.0; });
        add("spacing_-1", [](RenderOptions& o) { o.letter_spacing = -1.0; });
        add("blur_0.5", [](RenderOptions& o) { o.blur_sigma = 0.5; });
        add("gamma_0.8", [](RenderOptions& o) { o.gamma = 0.8; });
        add("gamma_1.2", [](RenderOptions& o) { o.gamma = 1.2; });
        return out;
    }();
    return variants;
}

void apply_variant(SceneDescription& description, const std::string& variant) {
    for (const auto& v : robustness_variants()) {
        if (v.name != variant) continue;
        // The scene's text options are replaced as a whole, not merged: a letter_spacing from the
        // file is gone under blur_0.5. A second variant would likewise replace the first, though
        // the name would keep both suffixes.
        description.scene.text = v.text;
        description.name += "@" + variant;
        // On purpose: a variant may push word gaps past the run limit.
        description.on_limit.insert("name_gap");
        return;
    }
    throw std::runtime_error("unknown variant \"" + variant + "\"");
}

// The checks need both the capture and the title template, so those are made first. The output
// folders are filled only after the checks pass.
void write_scene(const SceneDescription& description, const fs::path& out) {
    const cv::Mat game = render_scene(description.scene);
    const fs::path assets = out / "assets";
    // The templates come from a clean render of the same panel, so a noisy
    // title in the capture does not match itself.
    const fs::path staging = out / ".templates";
    write_scene_templates(description.scene, staging);
    // Read as grey because matchTemplate needs the template in the same type as the grey capture.
    const cv::Mat title = ocr::read_png(staging / "skills_label.PNG", ocr::PngChannels::gray);
    const auto problems = scene_problems(description, game, title);
    if (!problems.empty()) {
        // Has to go before the throw, or a refusal would leave the staging folder behind in `out`.
        fs::remove_all(staging);
        std::string text = "scene \"" + description.name + "\" refused:";
        for (const auto& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
    }
    fs::create_directories(assets);
    // Overwriting lets a scene be rendered again into the same folder.
    for (const auto& entry : fs::directory_iterator(staging))
        fs::copy_file(entry.path(), assets / entry.path().filename(), fs::copy_options::overwrite_existing);
    fs::remove_all(staging);

    write_scene_packs(description.refdata_dir, assets / "stpk");
    fs::create_directories(out / "data");
    for (const char* file : {"skill_reference.json", "skill_ranks.json"}) {
        fs::copy_file(description.refdata_dir / file, out / "data" / file,
                      fs::copy_options::overwrite_existing);
        // A fresh cache: the reader must not refetch it.
        fs::last_write_time(out / "data" / file, fs::file_time_type::clock::now());
    }

    const auto write_png = [](const fs::path& file, const cv::Mat& image) {
        if (!ocr::write_png(file, image)) throw std::runtime_error("cannot write " + file.string());
    };
    write_png(out / "game.png", game);
    Json truth = scene_truth(description, read_rank_steps(description.refdata_dir / "skill_ranks.json"));
    // Measured on the capture with the same title template as the checks, while scene_truth works
    // from the description alone.
    truth["detected"] = panel_detectable(description.scene, game, title);
    std::ofstream(out / "truth.json", std::ios::binary) << write_json(truth, JsonStyle::indented()) << "\n";

    // Cells as the row reader cuts them, where the panel is wholly visible.
    const auto place = panel_place(description.scene);
    // The same test by which scene_truth fills the rows, so cells exist only where the truth
    // describes them. Size alone is not enough: a panel at x = -5 can keep its full size after
    // moving to 0, but its title then lies 5 columns left of the nominal place.
    if (!place || place->bounds.size() != kPanelSize || place->title != kTitleRect.tl()) return;
    fs::create_directories(out / "cells");
    for (std::size_t i = 0; i < description.scene.rows.size(); ++i) {
        const int top = place->bounds.y + kFirstRowTop + kRowHeight * static_cast<int>(i);
        const int x = place->bounds.x;
        // The number is zero-based and equals "index" in the truth, so row_00_name.png belongs to
        // index 0.
        const std::string prefix = fmt::format("row_{:02}_", i);
        // The name cell is 242 columns wide and stops at 440; the trimmed columns from there to
        // 470 go into no cell.
        write_png(out / "cells" / (std::string(prefix) + "name.png"),
                  game(cv::Rect(x + 198, top, 440 - 198, kRowHeight)));
        write_png(out / "cells" / (std::string(prefix) + "rank.png"),
                  game(cv::Rect(x + 470, top, 652 - 470, kTextRows)));
        write_png(out / "cells" / (std::string(prefix) + "points.png"),
                  game(cv::Rect(x + 652, top, 871 - 652, kTextRows)));
    }
}
}  // namespace vardant::test
