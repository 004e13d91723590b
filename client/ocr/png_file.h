#pragma once
// PNG files that are never seen half-written: the image goes to a temporary
// file beside the target, which then replaces the target in one step. The
// scanning thread is never joined, so the process may end in the middle of
// a write; a torn file would otherwise stay behind (a rank template is
// never written twice).
#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <vector>

namespace vardant::ocr {

// True when the whole image is in place at `path`. Never throws.
bool write_png_atomically(const std::filesystem::path& path, const cv::Mat& image,
                          const std::vector<int>& params = {});

}  // namespace vardant::ocr
