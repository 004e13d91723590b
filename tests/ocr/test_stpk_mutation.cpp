// The reader's source built with AddressSanitizer and UBSan: every prefix of
// a raw and a compressed pack and 20,000 seeded mutants each give a pack or a
// StpkError, and never a sanitizer report.
#include "client/ocr/stpk.h"
#include "tests/support/ocr/stpk_writer.h"

#include <gtest/gtest.h>

#include <random>

namespace vardant::test {
namespace {

StpkWriter sample_pack(bool compress) {
    StpkWriter w;
    w.grid_w = 5;
    w.grid_h = 4;
    w.font_name = "Fuzz Sans";
    for (int i = 0; i < 4; ++i) {
        StpkWriterEntry e;
        e.text = i == 2 ? "Zo\xc3\xb6logy" : std::string(1, static_cast<char>('0' + i));
        e.grid = cv::Mat(4, 5, CV_8UC1, cv::Scalar(i * 3 % 16));
        e.bitmap = cv::Mat(3, 2 + i, CV_8UC1, cv::Scalar(40 * i));
        e.content_w = 2 + i;
        e.content_h = 3;
        w.entries.push_back(e);
    }
    w.share_strings = true;
    w.compress = compress;
    return w;
}

// Only StpkError may leave the reader; anything else fails the test.
void feed(const std::vector<std::uint8_t>& bytes) {
    try {
        ocr::parse_stpk(bytes);
    } catch (const ocr::StpkError&) {
    }
}

TEST(StpkMutation, EveryPrefixGivesAPackOrAnError) {
    for (bool compress : {false, true}) {
        const auto full = sample_pack(compress).bytes();
        for (std::size_t length = 0; length <= full.size(); ++length) {
            feed(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        }
    }
}

TEST(StpkMutation, SeededMutantsGiveAPackOrAnError) {
    const std::vector<std::uint8_t> seeds[] = {sample_pack(false).bytes(), sample_pack(true).bytes()};
    std::mt19937 random(20240101);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes = seeds[i % 2];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 2:
                    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 static_cast<std::uint8_t>(random()));
                    break;
                default:
                    if (bytes.size() > 1) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        // Size and count fields get extreme values too, which random bytes
        // seldom produce.
        if (random() % 3 == 0 && bytes.size() >= 32) {
            static constexpr std::size_t kFields[] = {6, 8, 10, 20, 24, 28};
            const std::size_t field = kFields[random() % std::size(kFields)];
            const std::uint8_t value = (random() % 2) ? 0xff : static_cast<std::uint8_t>(random() % 4);
            bytes[field] = value;
            bytes[field + 1] = value;
        }
        feed(bytes);
    }
}

}  // namespace
}  // namespace vardant::test
