/*
 * Builds an STPK image in memory and writes it to disk. The entries first become a string table
 * and a bitmap section, while the offset of each string and bitmap is noted. The body then joins
 * font name, strings, directory, packed grids and bitmaps, and a header that is never compressed
 * goes in front. Overrides replace only the written field, not the data it describes, so a header
 * or directory can disagree with the body.
 */
#include "tests/support/ocr/stpk_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace vardant::test {
namespace {

// Low byte first; bits above 16 are dropped. With put32, 0x12345678 comes out as 78 56 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void append(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& body) {
    // compress2 needs room for the worst case, then sets size to the length it really used, hence
    // the resize below.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, body.data(), static_cast<uLong>(body.size()), 9) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> pack_grid_4bit(const cv::Mat& grid, int grid_w, int grid_h, std::uint8_t odd_fill) {
    // Rounds up so that each row starts on a byte of its own: 5 cells take 3 bytes.
    const int row_bytes = (grid_w + 1) / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes * grid_h), 0);
    for (int y = 0; y < grid_h; ++y) {
        for (int x = 0; x < grid_w; ++x) {
            // A grid smaller than grid_w x grid_h is padded with zeros, a larger one is cropped,
            // and an empty one gives all zeros.
            const bool inside = y < grid.rows && x < grid.cols;
            const std::uint8_t cell =
                inside ? static_cast<std::uint8_t>(grid.at<std::uint8_t>(y, x) & 0x0f) : 0;
            // With 3 bytes per row, cell x=3, y=1 lands in byte 1*3 + 1 = 4, in the low nibble
            // because x is odd.
            auto& byte = out[static_cast<std::size_t>(y * row_bytes + x / 2)];
            byte |= x % 2 == 0 ? static_cast<std::uint8_t>(cell << 4) : cell;
        }
        if (grid_w % 2 == 1) out[static_cast<std::size_t>(y * row_bytes + row_bytes - 1)] |= odd_fill & 0x0f;
    }
    return out;
}

std::vector<std::uint8_t> StpkWriter::bytes() const {
    // String table, sharing equal texts when asked.
    std::vector<std::uint8_t> table;
    std::vector<std::uint32_t> offsets;
    // Texts "ab", "ab", "c" get offsets 0, 0, 4 when shared and 0, 4, 8 when not, as each string
    // takes a two-byte length plus its text.
    std::map<std::string, std::uint32_t> seen;
    for (const auto& entry : entries) {
        if (share_strings) {
            if (auto it = seen.find(entry.text); it != seen.end()) {
                offsets.push_back(it->second);
                continue;
            }
        }
        const auto offset = static_cast<std::uint32_t>(table.size());
        seen.emplace(entry.text, offset);
        offsets.push_back(offset);
        put16(table, static_cast<std::uint32_t>(entry.text.size()));
        append(table, entry.text);
    }
    // The offsets still come from the built table, so entries point where their strings would have
    // been unless str_off is set.
    if (!raw_string_table.empty()) table = raw_string_table;

    // Bitmap section and each entry's offset in it.
    std::vector<std::uint8_t> bitmaps;
    std::vector<std::uint32_t> bitmap_offsets(entries.size(), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Only the storage order turns round; offsets are kept by entry index, so the directory
        // order stays the same.
        const std::size_t i = reverse_bitmaps ? entries.size() - 1 - k : k;
        const cv::Mat& bitmap = entries[i].bitmap;
        if (bitmap.empty()) continue;
        bitmap_offsets[i] = static_cast<std::uint32_t>(bitmaps.size());
        for (int y = 0; y < bitmap.rows; ++y) {
            // Copied row by row because a cv::Mat may have gaps between its rows.
            const auto* row = bitmap.ptr<std::uint8_t>(y);
            bitmaps.insert(bitmaps.end(), row, row + bitmap.cols);
        }
    }

    std::vector<std::uint8_t> body;
    append(body, font_name);
    body.insert(body.end(), table.begin(), table.end());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // Each directory record is 16 bytes: 4 + 2 + 2 + 4 + 2 + 2.
        put32(body, e.str_off.value_or(offsets[i]));
        put16(body, e.bitmap_w.value_or(static_cast<std::uint16_t>(e.bitmap.cols)));
        put16(body, e.bitmap_h.value_or(static_cast<std::uint16_t>(e.bitmap.rows)));
        put32(body, e.bitmap_offset.value_or(bitmap_offsets[i]));
        put16(body, static_cast<std::uint32_t>(e.content_w));
        put16(body, static_cast<std::uint32_t>(e.content_h));
    }
    for (const auto& e : entries) {
        auto grid = pack_grid_4bit(e.grid, grid_w, grid_h, odd_nibble_fill);
        body.insert(body.end(), grid.begin(), grid.end());
    }
    body.insert(body.end(), bitmaps.begin(), bitmaps.end());

    std::vector<std::uint8_t> out;
    if (magic) {
        out.insert(out.end(), magic->begin(), magic->end());
    } else {
        append(out, "STPK");
    }
    put16(out, version);
    put16(out, num_entries.value_or(static_cast<std::uint16_t>(entries.size())));
    put16(out, grid_w);
    put16(out, grid_h);
    put16(out, font_size);
    // The low byte holds the bit depth and bit 8 the alignment, so 8 bits aligned right gives 264.
    // The mask keeps ignored_flag_bits from changing either.
    put16(out, static_cast<std::uint32_t>(bits_per_pixel | (right_align ? 256 : 0) |
                                          (ignored_flag_bits & 0xfe00)));
    put16(out, x_offset_fp);
    put16(out, y_offset_fp);
    put32(out, font_name_len.value_or(static_cast<std::uint32_t>(font_name.size())));
    put32(out, string_table_size.value_or(static_cast<std::uint32_t>(table.size())));
    put32(out, uncompressed_size.value_or(compress ? static_cast<std::uint32_t>(body.size()) : 0));
    if (compress) {
        auto stream = deflate(body);
        out.insert(out.end(), stream.begin(), stream.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    out.insert(out.end(), trailing.begin(), trailing.end());
    // Cuts header bytes too if the limit is below 32, but never pads a shorter file.
    if (truncate_to && *truncate_to < out.size()) out.resize(*truncate_to);
    return out;
}

void StpkWriter::write(const std::filesystem::path& path) const {
    const auto data = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace vardant::test
