// The lossy UTF-8 decoder and the SHA-256 digest that the log fingerprint is
// built from, against the reference vectors.
#include <gtest/gtest.h>

#include <string>

#include "client/core/sha256.h"
#include "client/core/utf8.h"
#include "tests/support/scoped_home.h"

namespace vardant::test {
namespace {

// Compares the UTF-8 functions and the SHA-256 digest with tables of fixed byte strings, using the
// three bytes of U+FFFD as the expected replacement. The decoding cases serve the validity check
// as well, since text is well formed exactly when decoding leaves it unchanged. The digests are
// taken of decoded text, so a decoder that wrote a different number of replacements would change
// them too.
const std::string kFffd = "\xEF\xBF\xBD";

class Utf8Decoding : public ::testing::Test {
protected:
    ScopedHome home_;
};

TEST_F(Utf8Decoding, ReplacesEachMaximalSubpartOnce) {
    // A sequence that is cut short is replaced once, but a byte that cannot follow its lead is
    // replaced on its own: "\xE2\x82" gives one mark, while "\xE0\x80\x80" gives three because
    // 0x80 may not follow 0xE0. The text with a null byte is built with its length, as it would
    // otherwise end at the null.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain ASCII", "plain ASCII"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xFF\xFE ok\n", kFffd + kFffd + " ok\n"},
        {"\xE2\x82 x\n", kFffd + " x\n"},  // lead and one good continuation: one subpart
        {"\xE2\x82", kFffd},               // cut by the end of the text
        {"\xF0\x9F\x98", kFffd},
        {"\x80\x80", kFffd + kFffd},                          // lone continuations
        {"\xC0\xAF", kFffd + kFffd},                          // overlong lead is never valid
        {"\xE0\x80\x80", kFffd + kFffd + kFffd},              // overlong three-byte form
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
        {"\xF5", kFffd},
        {"abcdefgh\xFFijklmnop", "abcdefgh" + kFffd + "ijklmnop"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(decode_utf8_lossy(bytes), text) << testing::PrintToString(bytes);
        EXPECT_EQ(is_valid_utf8(bytes), bytes == text) << testing::PrintToString(bytes);
    }
}

TEST_F(Utf8Decoding, EncodesCodePointsAndNeverWritesIllFormedText) {
    // The values sit on both sides of each step in length: 0x7F takes one byte and 0x80 two, 0x7FF
    // two and 0x800 three, 0xFFFF three and 0x10000 four. A surrogate and a value past 0x10FFFF
    // become U+FFFD.
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, kFffd},
        {0x110000, kFffd},
    };
    for (const auto& [code_point, bytes] : cases) {
        // append_utf8 adds to what is there, so each case starts with an empty string.
        std::string out;
        append_utf8(out, code_point);
        // Cast so that a failure prints the code point as a plain number.
        EXPECT_EQ(out, bytes) << static_cast<uint32_t>(code_point);
    }
}

class Sha256 : public ::testing::Test {
protected:
    ScopedHome home_;
};

TEST_F(Sha256, DigestsOfTheDecodedFingerprintTexts) {
    std::string sixty_lines;
    std::string fifty_lines;
    for (int i = 1; i <= 60; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        sixty_lines += line;
        if (i <= 50) fifty_lines += line;
    }
    // The left side is raw input and the digest belongs to its decoded form. "\xFF\xFE ok\n" has 6
    // bytes but is hashed as 10, since each bad byte becomes a three-byte mark.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb\nc\n", "880553fca8fcea94e325ee2cfb48e5a985cc797f39a14cc6d3cedecfeb2ae4d2"},
        {"\xFF\xFE ok\n", "a900c61be7bf28ec6226819ac797ff3a81337fd3d6c236d2512405a3d9e8cc6c"},
        {"\xE2\x82 x\n", "c40d4b7385c0646d770b9a22918c369a4ae69f34d9fecfe909d2cf389d5a24ce"},
        {"\n", "01ba4719c80b6fe911b091a7c05124b64eeece964e09c058ef8f9805daca546b"},
        {fifty_lines, "ad6cf5d227978911b79e42afed1646e24d94f4efe8cab4e3925b3ed12de76c33"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& [bytes, hex] : cases) {
        EXPECT_EQ(sha256_hex(decode_utf8_lossy(bytes)), hex) << testing::PrintToString(bytes);
    }
    // The digest covers the whole text it is given; limiting the number of lines is not done in
    // these functions.
    EXPECT_NE(sha256_hex(sixty_lines), sha256_hex(fifty_lines));
    const auto raw = sha256("\n");
    // The binary form must agree with the hex one: the digest of "\n" in the table above begins
    // with 01 and ends with 6b.
    EXPECT_EQ(raw[0], 0x01);
    EXPECT_EQ(raw[31], 0x6b);
}

}  // namespace
}  // namespace vardant::test
