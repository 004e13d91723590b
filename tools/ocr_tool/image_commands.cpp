// "imgdiff".
#include "client/ocr/png_file.h"
#include "tools/ocr_tool/ocr_tool_commands.h"

#include <opencv2/core.hpp>

#include <iostream>
#include <stdexcept>

namespace vardant::tools {
namespace {

// An unreadable image becomes an exception instead of an empty matrix, so it is not mistaken for a
// difference in size.
cv::Mat read_colour(const std::string& path) {
    cv::Mat image = ocr::read_png(path, ocr::PngChannels::color);
    if (image.empty()) throw std::runtime_error("cannot read the PNG image " + path);
    return image;
}

// 0 when the images are equal, 1 when pixels differ, 2 when the sizes differ.
int imgdiff(const std::string& a_path, const std::string& b_path) {
    const cv::Mat a = read_colour(a_path);
    const cv::Mat b = read_colour(b_path);
    // Must come first, because absdiff throws when the sizes differ.
    if (a.size() != b.size()) {
        std::cout << "sizes differ: " << a.cols << "x" << a.rows << " != " << b.cols << "x" << b.rows << "\n";
        return 2;
    }
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::Mat channels[3];
    cv::split(difference, channels);
    // countNonZero takes a single channel. Joining the three with a bitwise or counts a pixel
    // once, however many channels differ: differences of 3, 0 and 5 give 7, one pixel.
    const int differing = cv::countNonZero(channels[0] | channels[1] | channels[2]);
    std::cout << differing << " differing pixels\n";
    return differing == 0 ? 0 : 1;
}

}  // namespace

void add_image_commands(CLI::App& app, int& status) {
    // The callback runs while the command line is parsed, after this function has returned. The
    // shared pointer it holds keeps alive the strings that the options write into.
    auto paths = std::make_shared<std::pair<std::string, std::string>>();
    auto* command = app.add_subcommand("imgdiff", "Count the pixels in which two images differ");
    command->add_option("a", paths->first, "First image (PNG)")->required();
    command->add_option("b", paths->second, "Second image (PNG)")->required();
    command->callback([paths, &status] { status = imgdiff(paths->first, paths->second); });
}

}  // namespace vardant::tools
