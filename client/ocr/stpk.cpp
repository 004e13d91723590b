#include "client/ocr/stpk.h"

#include "client/core/utf8.h"

#include <zlib.h>

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace vardant::ocr {
namespace {

std::uint16_t u16(std::span<const std::uint8_t> d, std::uint64_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::uint64_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

std::string show_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7f) {
            out += static_cast<char>(b);
        } else {
            out += fmt::format("\\x{:02x}", b);
        }
    }
    return out;
}

std::optional<std::string> decode_utf8(std::span<const std::uint8_t> bytes) {
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

// [start, start + length) clamped to the data: the cut the format allows for
// the font name, the string table and texts.
std::span<const std::uint8_t> cut(std::span<const std::uint8_t> d, std::uint64_t start,
                                  std::uint64_t length) {
    if (start >= d.size()) return {};
    std::uint64_t end = std::min<std::uint64_t>(d.size(), start + length);
    return d.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

void require(std::span<const std::uint8_t> d, std::uint64_t start, std::uint64_t length,
             const std::string& what) {
    if (length == 0) return;  // nothing is read, wherever it would lie
    if (start > d.size() || length > d.size() - start) {
        throw StpkError(fmt::format("{} at offset {} ({} bytes) runs past the end of the data ({} bytes)",
                                    what, start, length, d.size()));
    }
}

std::vector<std::uint8_t> inflate_body(std::span<const std::uint8_t> stream, std::uint64_t expected) {
    if (expected > STPK_MAX_BODY) {
        throw StpkError(
            fmt::format("uncompressed_size {} exceeds the limit of {} bytes", expected, STPK_MAX_BODY));
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw StpkError("Cannot start inflating the body");
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};

    // The output grows with what the stream really holds, never with what the
    // header claims; past the declared size it is only counted, up to the cap.
    std::vector<std::uint8_t> out;
    std::uint64_t total = 0;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(stream.size(), UINT32_MAX));
    for (;;) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        int rc = inflate(&z, Z_NO_FLUSH);
        const std::uint64_t produced = sizeof chunk - z.avail_out;
        if (total < expected) {
            const auto keep = static_cast<std::size_t>(std::min<std::uint64_t>(produced, expected - total));
            out.insert(out.end(), chunk, chunk + keep);
        }
        total += produced;
        if (total > STPK_MAX_BODY) {
            throw StpkError(fmt::format("Decompressed body exceeds the limit of {} bytes", STPK_MAX_BODY));
        }
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) {
            throw StpkError(fmt::format("Corrupt zlib stream in the body at offset 32: {}",
                                        z.msg ? z.msg : "invalid data"));
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            throw StpkError("Truncated zlib stream in the body at offset 32");
        }
    }
    if (total != expected) {
        throw StpkError(fmt::format("Decompressed size mismatch: {} != {}", total, expected));
    }
    return out;
}

}  // namespace

cv::Mat unpack_grid_4bit(std::span<const std::uint8_t> data, int grid_w, int grid_h) {
    if (grid_w < 0 || grid_h < 0) throw StpkError("Negative grid size");
    const std::size_t row_bytes = (static_cast<std::size_t>(grid_w) + 1) / 2;
    if (data.size() < row_bytes * static_cast<std::size_t>(grid_h)) {
        throw StpkError(
            fmt::format("Grid data of {} bytes is too short for {}x{} cells", data.size(), grid_w, grid_h));
    }
    cv::Mat grid(grid_h, grid_w, CV_8UC1);
    for (int y = 0; y < grid_h; ++y) {
        const std::uint8_t* row = data.data() + row_bytes * static_cast<std::size_t>(y);
        auto* cells = grid.ptr<std::uint8_t>(y);
        for (int x = 0; x < grid_w; ++x) {
            std::uint8_t byte = row[x / 2];
            cells[x] =
                (x % 2 == 0) ? static_cast<std::uint8_t>(byte >> 4) : static_cast<std::uint8_t>(byte & 0x0f);
        }
    }
    return grid;
}

StpkPack parse_stpk(std::span<const std::uint8_t> file) {
    static constexpr std::uint8_t kMagic[4] = {'S', 'T', 'P', 'K'};
    if (file.size() < 4 || std::memcmp(file.data(), kMagic, 4) != 0) {
        throw StpkError(fmt::format("Bad magic: \"{}\", expected \"STPK\"",
                                    show_bytes(file.first(std::min<std::size_t>(4, file.size())))));
    }
    if (file.size() < STPK_HEADER_SIZE) {
        throw StpkError(fmt::format("File of {} bytes is shorter than the 32-byte header", file.size()));
    }
    StpkPack pack;
    StpkHeader& h = pack.header;
    h.version = u16(file, 4);
    if (h.version != STPK_VERSION)
        throw StpkError(fmt::format("Unsupported version {} (expected 2)", h.version));
    h.num_entries = u16(file, 6);
    h.grid_w = u16(file, 8);
    h.grid_h = u16(file, 10);
    h.font_size = u16(file, 12);
    const std::uint16_t flags = u16(file, 14);
    h.bits_per_pixel = flags & 0xff;
    h.right_align = (flags & STPK_FLAG_RIGHT_ALIGN) != 0;
    h.x_offset = u16(file, 16) / 10000.0;
    h.y_offset = u16(file, 18) / 10000.0;
    const std::uint64_t font_name_len = u32(file, 20);
    const std::uint64_t string_table_size = u32(file, 24);
    const std::uint64_t uncompressed_size = u32(file, 28);

    // Positions count from the header's start whether the body was stored or
    // compressed, so an inflated body is put behind a copy of the header.
    std::vector<std::uint8_t> inflated;
    std::span<const std::uint8_t> d = file;
    if (uncompressed_size > 0) {
        std::vector<std::uint8_t> body = inflate_body(file.subspan(STPK_HEADER_SIZE), uncompressed_size);
        inflated.reserve(STPK_HEADER_SIZE + body.size());
        inflated.insert(inflated.end(), file.begin(), file.begin() + STPK_HEADER_SIZE);
        inflated.insert(inflated.end(), body.begin(), body.end());
        d = inflated;
    }

    std::uint64_t pos = STPK_HEADER_SIZE;
    auto font_name = decode_utf8(cut(d, pos, font_name_len));
    if (!font_name) throw StpkError("Font name at offset 32 is not valid UTF-8");
    h.font_name = std::move(*font_name);
    pos += font_name_len;

    const std::uint64_t table_start = pos;
    const std::span<const std::uint8_t> table = cut(d, table_start, string_table_size);
    pos += string_table_size;

    const std::uint64_t n = static_cast<std::uint64_t>(h.num_entries);
    const std::uint64_t directory_start = pos;
    const std::uint64_t row_bytes = (static_cast<std::uint64_t>(h.grid_w) + 1) / 2;
    const std::uint64_t grid_bytes = row_bytes * static_cast<std::uint64_t>(h.grid_h);
    const std::uint64_t grids_start = directory_start + 16 * n;
    const std::uint64_t bitmaps_start = grids_start + grid_bytes * n;

    // Bitmaps may overlap, so a small file could name far more pixels than
    // it holds; their total is capped like the body.
    std::uint64_t bitmap_total = 0;
    require(d, directory_start, 16 * n, fmt::format("Directory of {} entries", n));
    require(d, grids_start, grid_bytes * n, fmt::format("Grid section of {} grids", n));
    pack.entries.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t at = directory_start + 16 * i;
        const std::uint64_t str_off = u32(d, at);
        StpkEntry entry;
        entry.bitmap_w = u16(d, at + 4);
        entry.bitmap_h = u16(d, at + 6);
        const std::uint64_t bitmap_offset = u32(d, at + 8);
        entry.content_w = u16(d, at + 12);
        entry.content_h = u16(d, at + 14);

        if (str_off > table.size() || table.size() - str_off < 2) {
            throw StpkError(
                fmt::format("Text length field of entry {} at string table offset {} lies past the "
                            "string table ({} bytes at offset {})",
                            i, str_off, table.size(), table_start));
        }
        const std::uint64_t text_len = u16(table, str_off);
        auto text = decode_utf8(cut(table, str_off + 2, text_len));
        if (!text) {
            throw StpkError(fmt::format("Text of entry {} at offset {} is not valid UTF-8", i,
                                        table_start + str_off + 2));
        }
        entry.text = std::move(*text);

        const std::uint64_t grid_at = grids_start + grid_bytes * i;
        entry.grid = unpack_grid_4bit(
            d.subspan(static_cast<std::size_t>(grid_at), static_cast<std::size_t>(grid_bytes)), h.grid_w,
            h.grid_h);

        if (entry.bitmap_w > 0 && entry.bitmap_h > 0) {
            const std::uint64_t size =
                static_cast<std::uint64_t>(entry.bitmap_w) * static_cast<std::uint64_t>(entry.bitmap_h);
            const std::uint64_t bitmap_at = bitmaps_start + bitmap_offset;
            require(d, bitmap_at, size, fmt::format("Bitmap of entry {}", i));
            bitmap_total += size;
            if (bitmap_total > STPK_MAX_BODY) {
                throw StpkError(
                    fmt::format("Bitmaps of the pack exceed the limit of {} bytes", STPK_MAX_BODY));
            }
            entry.bitmap = cv::Mat(entry.bitmap_h, entry.bitmap_w, CV_8UC1);
            std::memcpy(entry.bitmap.data, d.data() + bitmap_at, static_cast<std::size_t>(size));
        }
        pack.entries.push_back(std::move(entry));
    }
    return pack;
}

StpkPack read_stpk(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StpkError("Cannot open " + path.string());
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw StpkError("Cannot read " + path.string());
    return parse_stpk(data);
}

}  // namespace vardant::ocr
