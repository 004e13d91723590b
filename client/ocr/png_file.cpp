/*
 * Converts between PNG files and 8-bit OpenCV matrices through libpng, working on bytes in memory.
 * Reading loads the whole file and decodes it; writing encodes first and touches the disk only
 * when that succeeded. Inside the libpng calls an error is a long jump to the setjmp of decode or
 * encode, which free libpng's structures and answer false. The public functions turn failures into
 * an empty matrix, an empty vector or false. Colour pixels are in OpenCV's blue-green-red order in
 * memory and are swapped on the way in and out.
 */
#include "client/ocr/png_file.h"

#include "client/platform/file_system.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace vardant::ocr {
namespace {

// libpng reports errors by a long jump back into the function that set it up;
// that function holds no object with a destructor after its setjmp. Nothing is
// printed: the caller reports what failed.
[[noreturn]] void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Borrows the bytes, which must outlive the decoding. The offset never exceeds their size.
struct ByteSource {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t offset = 0;
};

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    // Comparing with what remains, rather than adding length to the offset, cannot overflow. A
    // short file ends in the error jump instead of a read past the end.
    if (source->bytes->size() - source->offset < length) png_error(png, "truncated");
    std::memcpy(data, source->bytes->data() + source->offset, length);
    source->offset += length;
}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool appended = true;
    // An exception must not travel through libpng's C code, so it is caught here and turned into a
    // libpng error.
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::exception&) {
        appended = false;  // the jump must not leave from inside the handler
    }
    if (!appended) png_error(png, "out of memory");
}

// With a null flush function libpng may use its stdio default, which would treat the vector
// pointer as a FILE.
void flush_nothing(png_structp) {}

// Sets libpng's transformations for `wanted` and answers the channels the
// rows then have.
int choose_transforms(png_structp png, png_infop info, PngChannels wanted) {
    const png_byte type = png_get_color_type(png, info);
    const bool has_color = (type & PNG_COLOR_MASK_COLOR) != 0;
    // A tRNS chunk gives transparency to images without an alpha channel, such as palette ones, so
    // it counts as alpha too.
    const bool has_alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (!has_color) png_set_expand_gray_1_2_4_to_8(png);
    // Transparent images come out with four channels even when gray: the gray value is repeated
    // for the three colours.
    if (wanted == PngChannels::unchanged && has_alpha) {
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
        if (!has_color) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        return 4;
    }
    // Drops the alpha without blending, so a transparent pixel keeps its stored colour. Expanding
    // a palette with tRNS also yields an alpha channel, which must go for the channel count below
    // to hold.
    if (has_alpha) png_set_strip_alpha(png);
    if (wanted == PngChannels::gray || (wanted == PngChannels::unchanged && !has_color)) {
        // The 1 asks for conversion without a warning or error on coloured pixels. Blue gets the
        // remaining weight, 0.114.
        if (has_color) png_set_rgb_to_gray(png, 1, 0.299, 0.587);
        return 1;
    }
    if (!has_color) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    return 3;
}

bool decode(const std::vector<std::uint8_t>& bytes, PngChannels wanted, cv::Mat& out) {
    // The length is tested first because the signature check reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    ByteSource source{&bytes, 0};
    // Errors from the calls below return here. `png` and `info` are not reassigned after this
    // point, so their values are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, read_bytes);
    png_read_info(png, info);
    const int channels = choose_transforms(png, info, wanted);
    // Answers 7 passes for an interlaced image and 1 otherwise. It has to precede
    // png_read_update_info, which fixes the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are written straight into the matrix, so a layout wider than `channels` bytes per
    // pixel would overrun it.
    if (png_get_channels(png, info) != channels || png_get_bit_depth(png, info) != 8)
        png_error(png, "unexpected rows");
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    bool allocated = true;
    // An exception leaving this function would skip the destroy call and leak libpng's structures.
    try {
        out.create(height, width, CV_8UC(channels));
    } catch (const std::exception&) {
        allocated = false;  // the jump must not leave from inside the handler
    }
    if (!allocated) png_error(png, "out of memory");
    // Each pass fills in more pixels of the same rows, so the matrix must keep its contents
    // between passes.
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < height; ++row) png_read_row(png, out.ptr(row), nullptr);
    }
    // Reads the rest up to the end chunk, so a file cut off after its pixels still fails. The
    // matrix is already filled then, and read_png discards it.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// PNG's colour type for a matrix of `channels`; -1 for none written (gray is 0).
int color_type_for(int channels) {
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        case 4:
            return PNG_COLOR_TYPE_RGB_ALPHA;
        default:
            return -1;
    }
}

bool encode(const cv::Mat& image, int level, std::vector<std::uint8_t>& out) {
    // Only 8-bit matrices of 1, 3 or 4 channels are accepted. They need not be continuous, since
    // rows are passed one by one.
    if (image.empty() || image.depth() != CV_8U || color_type_for(image.channels()) < 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // After a jump `out` may hold the first part of a PNG; encode_png drops it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.cols), static_cast<png_uint_32>(image.rows), 8,
                 color_type_for(image.channels()), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, std::clamp(level, 0, 9));
    // At the fastest level, one cheap filter: screen pictures compress well with it.
    if (level <= kFastPngLevel) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // The header declares RGB, so libpng swaps each pixel while writing: 10, 20, 30 in memory is
    // stored as 30, 20, 10. Alpha stays last.
    if (image.channels() > 1) png_set_bgr(png);
    for (int row = 0; row < image.rows; ++row) png_write_row(png, image.ptr(row));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered data may reach the disk only on closing, so the state is tested afterwards. The one
    // test also covers a failed open.
    out.close();
    if (!out) throw std::runtime_error("write failed");
}

}  // namespace

cv::Mat read_png(const std::filesystem::path& path, PngChannels channels) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        cv::Mat image;
        if (!decode(bytes, channels, image)) return {};
        return image;
    } catch (const std::exception&) {
        return {};
    }
}

// Empty means failure, without ambiguity: a finished PNG has at least its signature.
std::vector<std::uint8_t> encode_png(const cv::Mat& image, int level) {
    std::vector<std::uint8_t> bytes;
    if (!encode(image, level, bytes)) return {};
    return bytes;
}

// The target is truncated before writing, so a failed write can leave a short file there. Use
// write_png_atomically where the old file must survive.
bool write_png(const std::filesystem::path& path, const cv::Mat& image, int level) {
    const std::vector<std::uint8_t> bytes = encode_png(image, level);
    if (bytes.empty()) return false;
    try {
        write_file(path, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool write_png_atomically(const std::filesystem::path& path, const cv::Mat& image, int level) {
    const std::vector<std::uint8_t> bytes = encode_png(image, level);
    if (bytes.empty()) return false;
    // Not a ".png" name, so that folder listings of PNG files never see it.
    std::filesystem::path partial = path;
    // "map.png" becomes ".map.png.partial" in the same folder, which keeps the rename within one
    // file system. The name depends only on the target, so one path needs one writer at a time.
    partial.replace_filename("." + path.filename().string() + ".partial");
    try {
        write_file(partial, bytes);
        // Reached only after the partial file was written and closed without error, so the target
        // is never replaced by an incomplete picture.
        platform::rename_over(partial, path);
        return true;
    } catch (const std::exception&) {
        std::error_code ec;
        // The error_code form does not throw for a file system error, so a failed cleanup still
        // ends in false.
        std::filesystem::remove(partial, ec);
        return false;
    }
}

}  // namespace vardant::ocr
