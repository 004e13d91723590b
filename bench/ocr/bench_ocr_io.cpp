// Figures of the screen reader's inputs. BM_CaptureX11_1080p wants a display
// of 1920 x 1080, e.g.
//   xvfb-run -s "-screen 0 1920x1080x24" build/bench/ocr/bench_ocr_io
#include "client/ocr/digit_matcher.h"
#include "client/ocr/progress_bar_reader.h"
#include "client/ocr/screen_capturer.h"
#include "client/ocr/skill_matcher.h"
#include "client/ocr/stpk.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/pack_builder.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace vardant;

// Arg 0: XShmGetImage; 1: XGetImage.
void BM_CaptureX11_1080p(benchmark::State& state) {
    // After SkipWithError() the function has to return or stay out of the timed loop, since the
    // library expects no measuring after it.
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under a 1920x1080 X server");
        return;
    }
    // The switch outlives this run, so it is put back below. That line is also reached after a
    // CaptureError, because the catch block does not return.
    platform::x11_force_get_image(state.range(0) == 1);
    // One capturer for every run: its connection stays open, so the server
    // never resets between runs for want of clients.
    static ocr::ScreenCapturer capturer;
    try {
        // An untimed first capture supplies the counters, which show whether the display really
        // had the expected size, and brings out a failing capture before the loop starts.
        const cv::Mat first = capturer.capture_full_screen();
        state.counters["width"] = first.cols;
        state.counters["height"] = first.rows;
        for (auto _ : state) benchmark::DoNotOptimize(capturer.capture_full_screen().data);
    } catch (const platform::CaptureError& e) {
        state.SkipWithError(e.what());
    }
    platform::x11_force_get_image(false);
}
BENCHMARK(BM_CaptureX11_1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Builds both packs once in a temporary folder. The folder is a member, so the files stay
// available for as long as this object lives.
struct Packs {
    test::TempDir dir{"vardant-bench-ocr"};
    fs::path names;
    fs::path digits;
    Packs() {
        const test::GlyphRenderer renderer;
        std::vector<std::string> texts;
        for (int i = 0; i < 200; ++i) texts.push_back("Reference Skill Name " + std::to_string(i));
        names = dir / "skill_names.stpk";
        digits = dir / "digits.stpk";
        test::build_text_pack(renderer, texts, 13).write(names);
        test::build_digit_pack(renderer, 13, 8, 12, 4).write(digits);
    }
};

const Packs& packs() {
    // Built on the first call and then shared. The benchmarks call packs() before their loops, so
    // the building is not measured.
    static const Packs instance;
    return instance;
}

void BM_StpkRead(benchmark::State& state) {
    const Packs& p = packs();
    for (auto _ : state) {
        // Both files are read in each pass, so the figure is the sum of the two.
        benchmark::DoNotOptimize(ocr::read_stpk(p.names).entries.size());
        benchmark::DoNotOptimize(ocr::read_stpk(p.digits).entries.size());
    }
}
BENCHMARK(BM_StpkRead)->Unit(benchmark::kMillisecond);

void BM_ReadProgress(benchmark::State& state) {
    cv::Mat bar(5, 182, CV_8UC3, cv::Scalar(50, 50, 25));
    // Fills columns 0 to 96, as the end of colRange() is exclusive: 97 of 182 columns, or about
    // 53.3 %. OpenCV keeps the channels as blue, green, red.
    bar.colRange(0, 97).setTo(cv::Scalar(180, 190, 0));
    const ocr::ProgressBarReader reader;
    for (auto _ : state) benchmark::DoNotOptimize(reader.read_progress(bar));
}
BENCHMARK(BM_ReadProgress)->Unit(benchmark::kMicrosecond);

void BM_BestDigit(benchmark::State& state) {
    std::array<std::vector<cv::Mat>, 10> variants;
    // The temporary returned by read_stpk() lives until the loop ends, because the range is bound
    // to its member `entries`.
    for (const auto& entry : ocr::read_stpk(packs().digits).entries) {
        // Sorts the grids by digit: the text "7" goes to slot 7. This relies on each entry's text
        // starting with a character from 0 to 9.
        variants[static_cast<std::size_t>(entry.text[0] - '0')].push_back(entry.grid);
    }
    const ocr::DigitMatcher matcher(variants);
    const test::GlyphRenderer renderer;
    // The cell uses the same 13, 8 and 12 as the digit pack, so the observed grid has the form of
    // the stored ones.
    const cv::Mat observed = test::observe_grid(test::render_cell(renderer, "7", 13, {0.3}), 8, 12);
    for (auto _ : state) benchmark::DoNotOptimize(matcher.best_digit(observed).digit);
}
BENCHMARK(BM_BestDigit)->Unit(benchmark::kMicrosecond);

void BM_Similarity(benchmark::State& state) {
    const fs::path cache = packs().dir / "skills.json";
    {
        // The stream lives in a block of its own, so the file is flushed and closed before
        // SkillMatcher is given its path.
        std::ofstream out(cache);
        out << "[";
        for (int i = 0; i < 165; ++i) {
            out << (i ? "," : "") << R"({"id": )" << i << R"(, "name": "Reference Skill Name )" << i
                << R"(", "category": "Bench", "hidden": false})";
        }
        out << "]";
    }
    const ocr::SkillMatcher skills(nullptr, cache);
    // The query is misspelt and has the letter O for a zero, so it equals no name in the list. The
    // closest intended one, "Reference Skill Name 104", is among the 165.
    for (auto _ : state) benchmark::DoNotOptimize(skills.match("Refernce Skil Name 1O4"));
}
BENCHMARK(BM_Similarity)->Unit(benchmark::kMicrosecond);

}  // namespace
