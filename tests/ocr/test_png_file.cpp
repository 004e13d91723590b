// Debug images and captured templates are written whole or not at all: the
// scanning thread may be cut off by the process ending at any moment.
#include "client/ocr/png_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

cv::Mat gradient(int rows, int cols) {
    cv::Mat image(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) image.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, (x + y) % 256);
    return image;
}

TEST(PngFile, ReplacesTheTargetWholeAndLeavesNothingElse) {
    TempDir dir;
    const fs::path target = dir / "detection.png";
    ASSERT_TRUE(ocr::write_png_atomically(target, gradient(10, 10)));
    const cv::Mat second = gradient(40, 30);
    ASSERT_TRUE(ocr::write_png_atomically(target, second, {cv::IMWRITE_PNG_COMPRESSION, 1}));

    const cv::Mat read = cv::imread(target.string(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), second.size());
    EXPECT_EQ(cv::norm(read, second, cv::NORM_INF), 0.0);
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"detection.png"});
}

TEST(PngFile, FailuresAnswerFalseAndLeaveNoPartialFile) {
    TempDir dir;
    // A folder where the file should go, and a folder that does not exist.
    fs::create_directory(dir / "taken.png");
    EXPECT_FALSE(ocr::write_png_atomically(dir / "taken.png", gradient(5, 5)));
    EXPECT_TRUE(fs::is_directory(dir / "taken.png"));
    EXPECT_FALSE(ocr::write_png_atomically(dir / "missing" / "x.png", gradient(5, 5)));
    EXPECT_FALSE(ocr::write_png_atomically(dir / "empty.png", cv::Mat()));
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"taken.png"});
}

}  // namespace
}  // namespace vardant::test
