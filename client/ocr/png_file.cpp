#include "client/ocr/png_file.h"

#include "client/platform/file_system.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vardant::ocr {

bool write_png_atomically(const std::filesystem::path& path, const cv::Mat& image,
                          const std::vector<int>& params) {
    // Not a ".png" name, so that folder listings of PNG files never see it.
    std::filesystem::path partial = path;
    partial.replace_filename("." + path.filename().string() + ".partial");
    try {
        std::vector<std::uint8_t> bytes;
        if (!cv::imencode(".png", image, bytes, params) || bytes.empty()) return false;
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) throw std::runtime_error("write failed");
        }
        platform::rename_over(partial, path);
        return true;
    } catch (const std::exception&) {
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        return false;
    }
}

}  // namespace vardant::ocr
