#pragma once
// Writes the STPK layout for tests and the developer tool, with knobs that
// produce every defect the reader must reject or tolerate.
#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardant::test {

struct StpkWriterEntry {
    std::string text;
    cv::Mat grid;    // grid_h x grid_w cells 0 to 15 (CV_8UC1); missing cells are 0
    cv::Mat bitmap;  // CV_8UC1; empty: no bitmap
    int content_w = 0;
    int content_h = 0;
    // Directory fields as written, when they should lie.
    std::optional<std::uint16_t> bitmap_w;
    std::optional<std::uint16_t> bitmap_h;
    std::optional<std::uint32_t> bitmap_offset;
    std::optional<std::uint32_t> str_off;
};

class StpkWriter {
public:
    // Header.
    std::uint16_t version = 2;
    std::uint16_t grid_w = 0;
    std::uint16_t grid_h = 0;
    std::uint16_t font_size = 13;
    std::uint8_t bits_per_pixel = 8;
    bool right_align = false;
    std::uint16_t ignored_flag_bits = 0;  // bits 9 to 15 of bpp_and_flags
    std::uint16_t x_offset_fp = 0;
    std::uint16_t y_offset_fp = 0;
    std::string font_name = "Test";
    std::vector<StpkWriterEntry> entries;

    bool compress = false;
    // Entries with equal texts point at one string of the table.
    bool share_strings = false;
    // Bitmaps are stored last entry first (the format allows any order).
    bool reverse_bitmaps = false;
    // The ignored low nibble of the last byte of each row when grid_w is odd.
    std::uint8_t odd_nibble_fill = 0;

    // Defects.
    std::optional<std::array<std::uint8_t, 4>> magic;
    std::optional<std::uint16_t> num_entries;
    std::optional<std::uint32_t> font_name_len;
    std::optional<std::uint32_t> string_table_size;
    std::optional<std::uint32_t> uncompressed_size;
    std::vector<std::uint8_t> raw_string_table;  // replaces the built table when not empty
    std::vector<std::uint8_t> trailing;          // after the body (or the zlib stream)
    std::optional<std::size_t> truncate_to;      // the file is cut to this many bytes

    std::vector<std::uint8_t> bytes() const;
    void write(const std::filesystem::path& path) const;
};

// Packs grid cells two per byte, high nibble first.
std::vector<std::uint8_t> pack_grid_4bit(const cv::Mat& grid, int grid_w, int grid_h,
                                         std::uint8_t odd_fill = 0);

}  // namespace vardant::test
