// PNG files as matrices: every kind written reads back as written, the
// channel choices convert as the scanner expects, and what is not a whole PNG
// reads as nothing. Debug images and captured templates are written whole or
// not at all: the scanning thread may be cut off by the process ending at any
// moment.
#include "client/ocr/png_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

// Directory iteration comes in no fixed order, so the names are sorted to make them comparable
// with a fixed list. Folders are listed along with files, which lets a test see a leftover of
// either kind.
std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The three channels grow along x, along y and along the sum, so swapped channels, flipped axes or
// shifted rows all change pixels. The pixel at y 2, x 3 is (3, 2, 5).
cv::Mat gradient(int rows, int cols) {
    cv::Mat image(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) image.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, (x + y) % 256);
    return image;
}

// The alpha value changes from pixel to pixel, so a dropped or constant alpha cannot pass for the
// written one. At x 36, y 22 it is 252 + 22 = 274, which wraps to 18.
cv::Mat with_alpha(const cv::Mat& bgr) {
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x)
            bgra.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>((x * 7 + y) % 256);
    return bgra;
}

cv::Mat gray_of(const cv::Mat& bgr) {
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// A negative answer means that size or type differ, where cv::norm would throw. Real differences
// are zero or more, so callers must check for at least 0 before they compare with a tolerance.
double largest_difference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return -1;
    return cv::norm(a, b, cv::NORM_INF);
}

TEST(PngFile, EveryKindReadsBackAsWrittenAndConvertsOnRequest) {
    TempDir dir;
    const cv::Mat bgr = gradient(23, 37);  // odd sizes: rows are not padded
    const cv::Mat gray = gray_of(bgr);
    const cv::Mat bgra = with_alpha(bgr);
    cv::Mat gray_as_bgr;
    cv::cvtColor(gray, gray_as_bgr, cv::COLOR_GRAY2BGR);
    struct Case {
        const char* name;
        cv::Mat written;
        ocr::PngChannels channels;
        cv::Mat expected;
        double tolerance;  // libpng's and OpenCV's gray weights round apart by one
    };
    // The "bgra as colour" row expects the plain colour picture exactly, so alpha has to be
    // dropped and not blended into the colours.
    const Case cases[] = {
        {"gray", gray, ocr::PngChannels::unchanged, gray, 0},
        {"bgr", bgr, ocr::PngChannels::unchanged, bgr, 0},
        {"bgra", bgra, ocr::PngChannels::unchanged, bgra, 0},
        {"gray as colour", gray, ocr::PngChannels::color, gray_as_bgr, 0},
        {"bgr as gray", bgr, ocr::PngChannels::gray, gray, 1},
        {"bgra as colour", bgra, ocr::PngChannels::color, bgr, 0},
        {"bgra as gray", bgra, ocr::PngChannels::gray, gray, 1},
        {"gray as gray", gray, ocr::PngChannels::gray, gray, 0},
    };
    for (const auto& c : cases) {
        // The level may change only the size of the file. Level 0 stores the data uncompressed and
        // 9 compresses hardest, and the pixels must come back the same from both ends.
        for (const int level : {0, ocr::kFastPngLevel, 9}) {
            const fs::path file = dir / "picture.png";
            // All rounds write to the same file. The assertion stops the test on a failed write,
            // because the read below would otherwise get the picture of an earlier round.
            ASSERT_TRUE(ocr::write_png(file, c.written, level)) << c.name;
            const double difference = largest_difference(ocr::read_png(file, c.channels), c.expected);
            EXPECT_GE(difference, 0) << c.name << ": size or type differs";
            EXPECT_LE(difference, c.tolerance) << c.name << " at level " << level;
        }
    }
    // A region of a larger picture is written as itself, not as its parent's rows.
    const cv::Mat region = bgr(cv::Rect(3, 2, 11, 9));
    // The region shares its parent's memory: a row holds 11 x 3 = 33 bytes, but the next one
    // starts 37 x 3 = 111 bytes further on. A writer that took the rows as contiguous would store
    // the wrong pixels.
    ASSERT_TRUE(ocr::write_png(dir / "region.png", region));
    EXPECT_EQ(largest_difference(ocr::read_png(dir / "region.png", ocr::PngChannels::color), region), 0.0);
}

TEST(PngFile, WhatIsNoWholePngReadsAsNothingAndOddMatricesAreNotWritten) {
    TempDir dir;
    const auto bytes = ocr::encode_png(gradient(16, 16));
    // With more than 60 bytes, half the file reaches well past the 8-byte signature, so the cut
    // file and the bare signature are two separate cases.
    ASSERT_GT(bytes.size(), 60u);
    // Writes the first `count` bytes of the encoded picture; the count must not exceed the size of
    // `bytes`.
    const auto write_bytes = [&](const fs::path& file, std::size_t count) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
    };
    write_bytes(dir / "cut.png", bytes.size() / 2);
    write_bytes(dir / "signature.png", 8);
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is read.
    std::ofstream(dir / "text.png") << "not a picture at all";
    std::ofstream(dir / "empty.png").close();
    // "missing.png" is never created and stands for the path without a file.
    for (const char* name : {"cut.png", "signature.png", "text.png", "empty.png", "missing.png"}) {
        for (const auto channels :
             {ocr::PngChannels::gray, ocr::PngChannels::color, ocr::PngChannels::unchanged})
            EXPECT_TRUE(ocr::read_png(dir / name, channels).empty()) << name;
    }
    EXPECT_TRUE(ocr::read_png(dir.path(), ocr::PngChannels::color).empty()) << "a folder";

    // The encoder answers an unsupported matrix with an empty buffer: no pixels at all, two
    // channels, or 16 bits per channel.
    EXPECT_TRUE(ocr::encode_png(cv::Mat()).empty());
    EXPECT_TRUE(ocr::encode_png(cv::Mat(4, 4, CV_8UC2, cv::Scalar(1, 2))).empty());
    EXPECT_TRUE(ocr::encode_png(cv::Mat(4, 4, CV_16UC1, cv::Scalar(300))).empty());
    // The element type alone decides here, so the matrix can stay uninitialised. The refusal must
    // come without leaving an empty file.
    EXPECT_FALSE(ocr::write_png(dir / "odd.png", cv::Mat(4, 4, CV_32FC3)));
    EXPECT_FALSE(fs::exists(dir / "odd.png"));
}

TEST(PngFile, ReplacesTheTargetWholeAndLeavesNothingElse) {
    TempDir dir;
    const fs::path target = dir / "detection.png";
    ASSERT_TRUE(ocr::write_png_atomically(target, gradient(10, 10)));
    // The second picture has another size than the first, so a target that was not replaced is
    // noticed at the size check.
    const cv::Mat second = gradient(40, 30);
    ASSERT_TRUE(ocr::write_png_atomically(target, second, 9));

    const cv::Mat read = ocr::read_png(target, ocr::PngChannels::color);
    // The sizes must agree before the norm is taken, since cv::norm throws on matrices of
    // different size.
    ASSERT_EQ(read.size(), second.size());
    EXPECT_EQ(cv::norm(read, second, cv::NORM_INF), 0.0);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"detection.png"});
}

TEST(PngFile, FailuresAnswerFalseAndLeaveNoPartialFile) {
    TempDir dir;
    // A folder where the file should go, and a folder that does not exist.
    fs::create_directory(dir / "taken.png");
    // The target name belongs to a folder, so the picture cannot take its place; the folder must
    // survive the attempt.
    EXPECT_FALSE(ocr::write_png_atomically(dir / "taken.png", gradient(5, 5)));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
    EXPECT_FALSE(ocr::write_png_atomically(dir / "missing" / "x.png", gradient(5, 5)));
    EXPECT_FALSE(ocr::write_png_atomically(dir / "empty.png", cv::Mat()));
    // The exact list also proves that no temporary file stayed behind and that the folder
    // "missing" was not created along the way.
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"taken.png"});
}

}  // namespace
}  // namespace vardant::test
