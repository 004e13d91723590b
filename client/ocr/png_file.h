#pragma once
// PNG pictures as OpenCV matrices, read and written with libpng.
//
// Written files are never seen half-written: write_png_atomically puts the
// image in a temporary file beside the target, which then replaces the target
// in one step. The scanning thread is never joined, so the process may end in
// the middle of a write; a torn file would otherwise stay behind (a rank
// template is never written twice).
//
// Pictures are 8-bit: gray (one channel), blue-green-red (three) or
// blue-green-red-alpha (four), OpenCV's own channel order. Deeper pictures
// are read as 8-bit; other matrices are not written.
#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vardant::ocr {

enum class PngChannels {
    gray,       // colour converted as 0.299 R + 0.587 G + 0.114 B
    color,      // three channels; gray is repeated, alpha dropped
    unchanged,  // as stored: gray, three channels, or four with alpha
};

// zlib's fastest level: debug images and captures are written during scans.
inline constexpr int kFastPngLevel = 1;

// The picture at `path`; empty when it cannot be read or is no PNG. Never throws.
cv::Mat read_png(const std::filesystem::path& path, PngChannels channels);

// `image` as the bytes of a PNG file at zlib `level` (0 to 9); empty when the
// image is empty or of a kind not written. Never throws.
std::vector<std::uint8_t> encode_png(const cv::Mat& image, int level = kFastPngLevel);

// Writes straight to `path`. True when the whole image was written. Never throws.
bool write_png(const std::filesystem::path& path, const cv::Mat& image, int level = kFastPngLevel);

// True when the whole image is in place at `path`. Never throws.
bool write_png_atomically(const std::filesystem::path& path, const cv::Mat& image, int level = kFastPngLevel);

}  // namespace vardant::ocr
