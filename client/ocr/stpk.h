#pragma once
// Reader of STPK template packs (version 2): a header, then a body, stored or
// as one zlib stream, holding the font name, a string table, a directory, 4-bit
// grids and 8-bit bitmaps. An installed pack can be replaced by an update, so
// the reader treats it as outside input: every offset and length is checked
// against the data, 64-bit, before anything is read or allocated.
#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardant::ocr {

class StpkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t STPK_HEADER_SIZE = 32;
inline constexpr std::uint16_t STPK_VERSION = 2;
inline constexpr std::uint16_t STPK_FLAG_RIGHT_ALIGN = 256;
// The largest inflated body the reader accepts, and the most bitmap bytes
// a pack may decode to.
inline constexpr std::uint64_t STPK_MAX_BODY = 64ull << 20;

struct StpkHeader {
    int version = 0;
    int num_entries = 0;
    int grid_w = 0;
    int grid_h = 0;
    int font_size = 0;
    int bits_per_pixel = 0;
    // Informative only: glyphs are always placed bottom-right.
    bool right_align = false;
    double x_offset = 0.0;
    double y_offset = 0.0;
    std::string font_name;
};

struct StpkEntry {
    std::string text;
    cv::Mat grid;    // grid_h x grid_w, CV_8UC1, cells 0 to 15
    cv::Mat bitmap;  // bitmap_h x bitmap_w, CV_8UC1; empty when either is 0
    int bitmap_w = 0;
    int bitmap_h = 0;
    int content_w = 0;
    int content_h = 0;
};

struct StpkPack {
    StpkHeader header;
    std::vector<StpkEntry> entries;
};

// Reads the whole file. Throws StpkError for any defect; never answers a
// partial pack.
StpkPack read_stpk(const std::filesystem::path& path);
// The same on bytes already in memory.
StpkPack parse_stpk(std::span<const std::uint8_t> data);

// One grid's packed bytes (rows of ceil(grid_w / 2) bytes, high nibble first)
// as grid_h x grid_w cells. Throws StpkError when `data` is too short.
cv::Mat unpack_grid_4bit(std::span<const std::uint8_t> data, int grid_w, int grid_h);

}  // namespace vardant::ocr
