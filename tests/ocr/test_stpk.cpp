// The STPK reader against the documented example, a table of edge cases
// built with StpkWriter, the exact error texts, and the installed packs when
// they are available.
#include "client/ocr/png_file.h"
#include "client/ocr/stpk.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/ocr/mat_cells.h"
#include "tests/support/ocr/stpk_writer.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace vardant::test {
namespace {

using ocr::StpkError;
using ocr::StpkPack;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Reads the whole file in binary mode. A file that can't be opened gives an empty vector instead
// of an error, so a caller that goes on to index the bytes must check the size first.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

StpkPack parse(const std::vector<std::uint8_t>& bytes) { return ocr::parse_stpk(bytes); }

// Turns the outcome of a parse into text that can be compared. A pack that parses gives "no
// error", so an expected failure that doesn't happen shows up as a plain text mismatch. Only
// StpkError is caught; another exception type escapes and fails the test.
std::string error_of(const std::vector<std::uint8_t>& bytes) {
    try {
        parse(bytes);
    } catch (const StpkError& e) {
        return e.what();
    }
    return "no error";
}

// The example pack with its body compressed: uncompressed_size counts the
// 33 body bytes, not the header.
std::vector<std::uint8_t> compressed_twin(const std::vector<std::uint8_t>& tiny) {
    // The header is 32 bytes, so the 65-byte example leaves a body of 33. The caller must pass at
    // least 32 bytes, or the iterator runs past the end.
    const std::vector<std::uint8_t> body(tiny.begin() + 32, tiny.end());
    // compressBound gives the worst-case length. compress2 takes it as the buffer's capacity and
    // overwrites it with the length it really used, which is why the vector is cut to size
    // afterwards.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<std::uint8_t> stream(size);
    compress2(stream.data(), &size, body.data(), static_cast<uLong>(body.size()), 9);
    stream.resize(size);
    std::vector<std::uint8_t> twin(32 + stream.size());
    // The header is copied unchanged; only the size field differs between the twins.
    std::memcpy(twin.data(), tiny.data(), 32);
    std::memcpy(twin.data() + 32, stream.data(), stream.size());
    // Sets the low byte of the little-endian uncompressed_size field at offset 28. One byte is
    // enough for 33.
    twin[28] = static_cast<std::uint8_t>(body.size());
    return twin;
}

TEST(StpkTiny, ReadsTheDocumentedExample) {
    const auto tiny = read_bytes(ocr_fixture("tiny.stpk"));
    // This must be an ASSERT: compressed_twin steps 32 bytes into the data and would read outside
    // an empty or short file.
    ASSERT_EQ(tiny.size(), 65u);
    // The stored pack and its compressed twin go through the same checks, so both must decode to
    // identical contents.
    for (const auto& bytes : {tiny, compressed_twin(tiny)}) {
        const StpkPack pack = parse(bytes);
        const auto& h = pack.header;
        EXPECT_EQ(h.version, 2);
        EXPECT_EQ(h.num_entries, 1);
        EXPECT_EQ(h.grid_w, 5);
        EXPECT_EQ(h.grid_h, 2);
        EXPECT_EQ(h.font_size, 13);
        EXPECT_EQ(h.bits_per_pixel, 8);
        EXPECT_TRUE(h.right_align);
        EXPECT_EQ(h.x_offset, 0.25);
        EXPECT_EQ(h.y_offset, 0.0);
        EXPECT_EQ(h.font_name, "Test");
        ASSERT_EQ(pack.entries.size(), 1u);
        const auto& e = pack.entries[0];
        EXPECT_EQ(e.text, "7");
        // 0xA3 starts row 0: cells 10 and 3; the low nibble of each row's last
        // byte is ignored because grid_w is odd.
        EXPECT_EQ(cells(e.grid), (std::vector<int>{10, 3, 0, 0, 15, 0, 15, 0, 0, 0}));
        // Bitmaps are not packed: each pixel is one byte, row by row.
        EXPECT_EQ(cells(e.bitmap), (std::vector<int>{0, 255, 128, 16}));
        EXPECT_EQ(e.bitmap.size(), cv::Size(2, 2));
        EXPECT_EQ(e.content_w, 2);
        EXPECT_EQ(e.content_h, 2);
    }
}

TEST(StpkTiny, ToolDumpsHeaderAndEntries) {
    const auto result =
        run_process({ocr_tool(), {"stpk", "dump", ocr_fixture("tiny.stpk").string()}, {}, {}});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The whole output is compared, so a change to the tool's field order, number format or line
    // ends has to be made here too.
    EXPECT_EQ(result.out,
              "version=2 num_entries=1 grid=5x2 font_size=13 bits_per_pixel=8 right_align=true x_offset=0.25 "
              "y_offset=0 font_name=Test\n"
              "0: text=\"7\" bitmap=2x2 content=2x2 grid=[[10,3,0,0,15],[0,15,0,0,0]]\n");
}

TEST(StpkTiny, ToolBuildsTheDigitsPack) {
    TempDir dir;
    const auto out = (dir / "digits.stpk").string();
    const auto built = run_process({ocr_tool(),
                                    {"stpk", "build", "--digits", "--size", "13", "--grid", "8x12",
                                     "--variants", "4", "--compress", "--out", out},
                                    {},
                                    {}},
                                   std::chrono::seconds(30));
    ASSERT_EQ(built.exit_status, 0) << built.err;
    const StpkPack pack = ocr::read_stpk(out);
    // Ten digits in four variants each make 40 entries.
    EXPECT_EQ(pack.entries.size(), 40u);
    EXPECT_EQ(pack.header.grid_w, 8);
    EXPECT_EQ(pack.header.grid_h, 12);
    EXPECT_TRUE(pack.header.right_align);
    // Offset 28 is the low byte of uncompressed_size, the same byte compressed_twin fills in.
    EXPECT_NE(read_bytes(out).at(28), 0) << "the body should be stored compressed";
}

// Builds an entry with predictable contents. Grid cells count up from the seed modulo 16 because a
// cell has only four bits: 12 cells with seed 9 run 9 to 15 and then 0 to 4. Different seeds give
// different cells and pixels, so a mix-up between entries is noticed.
StpkWriterEntry entry(std::string text, int grid_w, int grid_h, int bitmap_w, int bitmap_h, int seed) {
    StpkWriterEntry e;
    e.text = std::move(text);
    e.grid = cv::Mat(grid_h, grid_w, CV_8UC1);
    for (int i = 0; i < grid_w * grid_h; ++i)
        e.grid.at<std::uint8_t>(i / grid_w, i % grid_w) = (i + seed) % 16;
    // With a zero width or height the Mat stays empty, while text, grid and the content size are
    // still set.
    if (bitmap_w > 0 && bitmap_h > 0) {
        e.bitmap = cv::Mat(bitmap_h, bitmap_w, CV_8UC1);
        for (int i = 0; i < bitmap_w * bitmap_h; ++i)
            e.bitmap.at<std::uint8_t>(i / bitmap_w, i % bitmap_w) = i * 7 + seed;
    }
    e.content_w = bitmap_w;
    e.content_h = bitmap_h;
    return e;
}

// The base pack that the tables below modify. Its two entries differ in text length, bitmap size
// and seed, so a wrong offset or swapped entry can't go unnoticed. The even grid width means no
// padding nibble unless a case asks for one.
StpkWriter two_entry_pack() {
    StpkWriter w;
    w.grid_w = 4;
    w.grid_h = 3;
    w.entries = {entry("12", 4, 3, 3, 2, 1), entry("Rifleman", 4, 3, 5, 4, 9)};
    return w;
}

void expect_same_entries(const StpkPack& pack, const StpkWriter& written) {
    // The loop indexes both lists by the same i, so a count mismatch must stop here. ASSERT
    // returns from this helper only; the calling test goes on.
    ASSERT_EQ(pack.entries.size(), written.entries.size());
    for (std::size_t i = 0; i < pack.entries.size(); ++i) {
        const auto& got = pack.entries[i];
        const auto& want = written.entries[i];
        EXPECT_EQ(got.text, want.text) << i;
        EXPECT_EQ(cells(got.grid), cells(want.grid)) << i;
        EXPECT_EQ(cells(got.bitmap), cells(want.bitmap)) << i;
        EXPECT_EQ(got.content_w, want.content_w) << i;
    }
}

// One row of the table: setup alters a fresh two_entry_pack before it is serialized, and check
// gets the parsed pack together with that altered writer, so expectations can be taken from what
// was written.
struct EdgeCase {
    const char* name;
    std::function<void(StpkWriter&)> setup;
    std::function<void(const StpkPack&, const StpkWriter&)> check;
};

TEST(StpkEdgeCases, ReadAsTheFormatSays) {
    const std::vector<EdgeCase> cases = {
        {"no entries", [](StpkWriter& w) { w.entries.clear(); },
         [](const StpkPack& p, const StpkWriter&) {
             EXPECT_TRUE(p.entries.empty());
             EXPECT_EQ(p.header.num_entries, 0);
             EXPECT_EQ(p.header.font_name, "Test");
         }},
        {"zero-size bitmaps keep text and grid",
         [](StpkWriter& w) {
             // One entry loses its width and the other its height, since either alone must give an
             // empty bitmap.
             w.entries[0].bitmap_w = 0;
             w.entries[1].bitmap_h = 0;
         },
         [](const StpkPack& p, const StpkWriter& w) {
             for (std::size_t i = 0; i < 2; ++i) {
                 EXPECT_TRUE(p.entries[i].bitmap.empty());
                 EXPECT_EQ(p.entries[i].text, w.entries[i].text);
                 EXPECT_EQ(cells(p.entries[i].grid), cells(w.entries[i].grid));
             }
         }},
        {"odd grid width ignores the last low nibble",
         [](StpkWriter& w) {
             w.grid_w = 5;
             // Five cells use three bytes a row, which leaves one spare nibble. Filling it with 15
             // instead of 0 makes it visible if the reader takes it for a cell.
             w.odd_nibble_fill = 0xf;
             w.entries = {entry("7", 5, 3, 2, 2, 3)};
         },
         expect_same_entries},
        {"stored body that looks like a zlib stream",
         [](StpkWriter& w) { w.font_name = std::string("x\x01", 2) + "font"; },
         [](const StpkPack& p, const StpkWriter& w) {
             // The bytes 0x78 0x01 are a valid zlib header, so a reader that guessed compression
             // from the body's first bytes would fail here. The literal is split because
             // "\x01font" would be read as the escape \x01f followed by "ont".
             EXPECT_EQ(p.header.font_name, std::string("x\x01", 2) + "font");
             expect_same_entries(p, w);
         }},
        {"compressed body", [](StpkWriter& w) { w.compress = true; }, expect_same_entries},
        {"bytes after the zlib stream are ignored",
         [](StpkWriter& w) {
             w.compress = true;
             // A zlib stream marks its own end, so the reader can stop there whatever follows.
             w.trailing = {0xde, 0xad, 0xbe, 0xef, 0x00};
         },
         expect_same_entries},
        {"offset fields are ten-thousandths",
         [](StpkWriter& w) {
             w.x_offset_fp = 5;
             // The largest 16-bit value: read as signed it would come out as -0.0001 and not
             // 6.5535.
             w.y_offset_fp = 65535;
         },
         [](const StpkPack& p, const StpkWriter&) {
             // The comparison is exact. Dividing 5 by 10000.0 rounds to the same double as the
             // literal 0.0005; another way of scaling may be off in the last bit.
             EXPECT_EQ(p.header.x_offset, 0.0005);
             EXPECT_EQ(p.header.y_offset, 6.5535);
         }},
        {"flag bits 9 to 15 change nothing",
         [](StpkWriter& w) {
             // 0xfe00 sets bits 9 to 15 and leaves bit 8 clear, so right_align must stay false.
             w.ignored_flag_bits = 0xfe00;
             w.bits_per_pixel = 4;
         },
         [](const StpkPack& p, const StpkWriter& w) {
             EXPECT_FALSE(p.header.right_align);
             EXPECT_EQ(p.header.bits_per_pixel, 4);
             // One byte per pixel whatever bits_per_pixel says.
             expect_same_entries(p, w);
         }},
        {"bit 8 alone sets right_align", [](StpkWriter& w) { w.right_align = true; },
         [](const StpkPack& p, const StpkWriter&) { EXPECT_TRUE(p.header.right_align); }},
        {"entries share one string",
         [](StpkWriter& w) {
             // The texts are equal so that they can share a string, and the seeds differ so that
             // grids and bitmaps still tell the entries apart.
             w.entries = {entry("5", 4, 3, 2, 2, 1), entry("5", 4, 3, 2, 2, 2)};
             w.share_strings = true;
         },
         expect_same_entries},
        {"bitmaps in any order", [](StpkWriter& w) { w.reverse_bitmaps = true; }, expect_same_entries},
        {"font name past the data is cut",
         [](StpkWriter& w) {
             // Without entries nothing follows the font name, so a claimed length of 100 runs past
             // the end of the data and only the four bytes of "Test" remain.
             w.entries.clear();
             w.font_name_len = 100;
         },
         [](const StpkPack& p, const StpkWriter&) { EXPECT_EQ(p.header.font_name, "Test"); }},
        {"text past the string table is cut",
         [](StpkWriter& w) {
             w.entries = {entry("ab", 4, 3, 0, 0, 1)};
             // The length field is little-endian 5, but only two bytes of text follow it.
             w.raw_string_table = {0x05, 0x00, 'a', 'b'};
         },
         [](const StpkPack& p, const StpkWriter&) { EXPECT_EQ(p.entries.at(0).text, "ab"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new writer, so no setup leaks into the next one.
        StpkWriter w = two_entry_pack();
        c.setup(w);
        // Catching the error here records a failure under the case's name and lets the remaining
        // cases run.
        try {
            c.check(parse(w.bytes()), w);
        } catch (const StpkError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(StpkErrors, ExactTextsOfThePart) {
    StpkWriter bad_magic = two_entry_pack();
    // Unprintable bytes must appear in the message as \x escapes, while P and K stay readable.
    bad_magic.magic = std::array<std::uint8_t, 4>{'P', 'K', 0x03, 0x04};
    EXPECT_EQ(error_of(bad_magic.bytes()), "Bad magic: \"PK\\x03\\x04\", expected \"STPK\"");

    StpkWriter version = two_entry_pack();
    version.version = 3;
    EXPECT_EQ(error_of(version.bytes()), "Unsupported version 3 (expected 2)");

    const auto tiny = read_bytes(ocr_fixture("tiny.stpk"));
    auto wrong_size = compressed_twin(tiny);
    // The stream inflates to 33 bytes. The claim is wrong by one in each direction, and both
    // messages must give the true 33, even when the claimed size is the smaller one.
    wrong_size[28] = 34;
    EXPECT_EQ(error_of(wrong_size), "Decompressed size mismatch: 33 != 34");
    wrong_size[28] = 32;
    EXPECT_EQ(error_of(wrong_size), "Decompressed size mismatch: 33 != 32");
}

TEST(StpkErrors, DefectsNameTheirSection) {
    struct Case {
        const char* name;
        std::function<void(StpkWriter&)> setup;
        const char* fragment;
        // Damage done to the finished bytes, for defects the writer isn't asked to produce. It is
        // empty by default, and the loop then skips it.
        std::function<void(std::vector<std::uint8_t>&)> corrupt = {};
    };
    const std::vector<Case> cases = {
        {"shorter than the header", [](StpkWriter& w) { w.truncate_to = 20; },
         "shorter than the 32-byte header"},
        {"directory past the end", [](StpkWriter& w) { w.num_entries = 40; }, "Directory of 40 entries"},
        {"grid past the end",
         [](StpkWriter& w) {
             // No bitmaps follow the grids here, so cutting two bytes off the end hits the grid
             // section. Each 4x3 grid takes 6 bytes, 12 for both.
             w.entries = {entry("1", 4, 3, 0, 0, 1), entry("2", 4, 3, 0, 0, 2)};
         },
         "Grid section of 2 grids", [](std::vector<std::uint8_t>& bytes) { bytes.resize(bytes.size() - 2); }},
        {"bitmap past the end", [](StpkWriter& w) { w.entries[1].bitmap_offset = 1000; },
         "Bitmap of entry 1"},
        {"length field past the table", [](StpkWriter& w) { w.entries[0].str_off = 200; },
         "lies past the string table"},
        {"invalid UTF-8 text",
         [](StpkWriter& w) {
             w.entries = {entry("x", 4, 3, 0, 0, 1)};
             // 0xc3 opens a two-byte UTF-8 character, but 0x28 is not a continuation byte.
             w.raw_string_table = {0x02, 0x00, 0xc3, 0x28};
         },
         "not valid UTF-8"},
        {"a cut that splits a character",
         [](StpkWriter& w) {
             w.entries = {entry("x", 4, 3, 0, 0, 1)};
             // The length says 3 and only two bytes exist. Cutting is allowed in itself, as with
             // "ab" above, but what is left must still be valid UTF-8.
             w.raw_string_table = {0x03, 0x00, 'a', 0xc3};  // "aé" cut inside é
         },
         "not valid UTF-8"},
        {"truncated zlib stream",
         [](StpkWriter& w) {
             w.compress = true;
             // Leaves the 32-byte header and the first 28 bytes of the stream.
             w.truncate_to = 60;
         },
         "Truncated zlib stream"},
        {"corrupt zlib stream", [](StpkWriter& w) { w.compress = true; }, "Corrupt zlib stream",
         [](std::vector<std::uint8_t>& bytes) { bytes[32] ^= 0xff; }},
        {"uncompressed_size above the cap", [](StpkWriter& w) { w.uncompressed_size = 0xfffffff0u; },
         "exceeds the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StpkWriter w = two_entry_pack();
        c.setup(w);
        auto bytes = w.bytes();
        if (c.corrupt) c.corrupt(bytes);
        // A pack that parses yields "no error", which holds none of the fragments, so a missed
        // defect fails as well.
        EXPECT_THAT(error_of(bytes), HasSubstr(c.fragment));
    }
}

TEST(StpkErrors, ReadStpkNamesAMissingFile) {
    TempDir dir;
    EXPECT_THROW(ocr::read_stpk(dir / "none.stpk"), StpkError);
}

// When VARDANT_OCR_REAL_ASSETS names the installed assets folder, its packs
// must decode whole and the digits pack must hold every digit.
TEST(StpkRealAssets, InstalledPacksDecode) {
    const char* folder = std::getenv("VARDANT_OCR_REAL_ASSETS");
    // An empty value counts as unset.
    if (!folder || !*folder)
        GTEST_SKIP() << "VARDANT_OCR_REAL_ASSETS is not set; the real packs are not checked";
    const std::filesystem::path root(folder);
    for (const char* name : {"skill_names.stpk", "skill_ranks.stpk", "digits.stpk"}) {
        SCOPED_TRACE(name);
        const StpkPack pack = ocr::read_stpk(root / "stpk" / name);
        EXPECT_EQ(pack.entries.size(), static_cast<std::size_t>(pack.header.num_entries));
    }
    // A set, because a digits pack may hold several variants of the same digit.
    std::set<std::string> digits;
    // The loop's reference to the entries member keeps the temporary pack alive until the loop
    // ends.
    for (const auto& e : ocr::read_stpk(root / "stpk" / "digits.stpk").entries) digits.insert(e.text);
    for (char d = '0'; d <= '9'; ++d) EXPECT_TRUE(digits.count(std::string(1, d))) << d;
    int templates = 0;
    for (const auto& file : std::filesystem::directory_iterator(root)) {
        if (file.path().extension() != ".png") continue;
        EXPECT_FALSE(ocr::read_png(file.path(), ocr::PngChannels::gray).empty()) << file.path();
        ++templates;
    }
    // Without a minimum, a folder with no PNG files would pass with nothing checked.
    EXPECT_GE(templates, 4);
}

}  // namespace
}  // namespace vardant::test
