/*
 * Checks write_json, object_elements and two ways of reading: read_json for a whole text and
 * JsonElementStream for one that comes in pieces. The writer tests compare exact text for each
 * style and for values JSON has no form for, then parse output back. The reader tests measure
 * read_json against Json::parse, and the stream against read_json. A stream hands list elements to
 * a callback; finish, called after the last feed, tells whether the text was valid and gives what
 * was not handed over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/json.h"
#include "client/core/logger.h"
#include "tests/core/json_writer_cases.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

// Gtest builds a new fixture object for each test, so each writer test has a ScopedHome of its own
// for as long as it runs. The JsonReader tests use plain TEST and go without one.
class JsonWriterTest : public ::testing::Test {
    test::ScopedHome home_;
};

TEST_F(JsonWriterTest, WritesTheNumberAndTextRules) {
    for (const auto& c : test::json_writer_cases()) {
        EXPECT_EQ(write_json(c.input), c.expected) << c.name;
        // The same text is expected from both styles, so a shared case can hold no filled list or
        // object: the indented style would spread it over several lines.
        EXPECT_EQ(write_json(c.input, JsonStyle::indented(2)), c.expected) << c.name;
    }
}

// Parsed on the first call and shared by the tests after that, so a test that changes the value
// has to take a copy.
const Json& sample() {
    static const Json value = Json::parse(R"({
        "name": "x", "ratio": 2.0, "count": 2, "flags": [true, false, null],
        "empty_list": [], "empty_object": {}, "nested": {"inner": [[], {}, [1]]}
    })");
    return value;
}

TEST_F(JsonWriterTest, IndentedFormPutsEachMemberOnItsOwnLine) {
    EXPECT_EQ(write_json(sample(), JsonStyle::indented(2)),
              "{\n"
              "  \"name\": \"x\",\n"
              "  \"ratio\": 2.0,\n"
              "  \"count\": 2,\n"
              "  \"flags\": [\n"
              "    true,\n"
              "    false,\n"
              "    null\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_object\": {},\n"
              "  \"nested\": {\n"
              "    \"inner\": [\n"
              "      [],\n"
              "      {},\n"
              "      [\n"
              "        1\n"
              "      ]\n"
              "    ]\n"
              "  }\n"
              "}");
    EXPECT_EQ(write_json(Json::array(), JsonStyle::indented(2)), "[]");
    EXPECT_EQ(write_json(Json::object(), JsonStyle::indented(4)), "{}");
    // A container takes extra lines only when it holds something: the two outer lists open and
    // indent by four spaces a level, and the innermost stays "[]".
    EXPECT_EQ(write_json(Json::parse("[[[]]]"), JsonStyle::indented(4)), "[\n    [\n        []\n    ]\n]");
}

TEST_F(JsonWriterTest, OneLineFormsDifferOnlyInSeparators) {
    EXPECT_EQ(write_json(sample(), JsonStyle::spaced()),
              R"({"name": "x", "ratio": 2.0, "count": 2, "flags": [true, false, null], "empty_list": [], )"
              R"("empty_object": {}, "nested": {"inner": [[], {}, [1]]}})");
    EXPECT_EQ(write_json(sample(), JsonStyle::compact()),
              R"({"name":"x","ratio":2.0,"count":2,"flags":[true,false,null],"empty_list":[],)"
              R"("empty_object":{},"nested":{"inner":[[],{},[1]]}})");
}

TEST_F(JsonWriterTest, KeepsIntegersApartFromReals) {
    // The two limits need separate signed and unsigned paths: the largest uint64_t read as signed
    // would come out as -1, and neither -3.5 nor 2.0 may lose its fraction. A detour through
    // double would round the largest value up to 18446744073709551616.
    const Json values = {
        std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(), 0, -1, 2.0, -3.5};
    EXPECT_EQ(write_json(values), "[-9223372036854775808,18446744073709551615,0,-1,2.0,-3.5]");
}

TEST_F(JsonWriterTest, WritesNullForValuesJsonCannotHold) {
    const Json values = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
    EXPECT_EQ(write_json(values), "[null,null,null]");
}

TEST_F(JsonWriterTest, EscapesControlsAndEveryNonAsciiCharacter) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Characters above U+FFFF become a surrogate pair. For U+10FFFF, taking off 0x10000 leaves
    // 0xFFFFF; its upper ten bits added to 0xD800 give dbff and its lower ten added to 0xDC00 give
    // dfff. The tilde, 0x7e, is printable ASCII and stays as it is.
    const Case cases[] = {
        {"\b\f\r\t\\", R"("\b\f\r\t\\")"},
        {"\x1f\x7e", R"("\u001f~")"},
        {"\xc2\x80\xe2\x80\xa8", R"("\u0080\u2028")"},  // C1 control, line separator
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", R"("\uffff\udbff\udfff")"},
        {"http://x/y", R"("http://x/y")"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_json(Json(c.input)), c.expected) << c.expected;
    EXPECT_EQ(write_json(Json({{"\xc3\xa9\n", 1}})), R"({"\u00e9\n":1})");
    // The length is given because a plain C string would end at the NUL after "a".
    EXPECT_EQ(write_json(Json(std::string("a\0b", 3))), R"("a\u0000b")");
}

// Each broken sequence becomes one U+FFFD and the text after it survives.
TEST_F(JsonWriterTest, ReplacesInvalidUtf8) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    // The number of replacements depends on how far a sequence was valid. E2 82 is a good start
    // cut short and gives one. In E0 80 AF the 80 may not follow E0, so each of the three bytes is
    // replaced by itself; ED A0 80 and F4 90 80 80 break at their second byte in the same way.
    const Case cases[] = {
        {"stray_continuation", "a\x80z", R"("a\ufffdz")"},
        {"impossible_byte", "\xff", R"("\ufffd")"},
        {"truncated_at_end", "a\xc3", R"("a\ufffd")"},
        {"truncated_before_ascii", "\xe2\x82x", R"("\ufffdx")"},
        {"truncated_before_valid", "\xe2\x82\xc3\xa9", R"("\ufffd\u00e9")"},
        {"overlong_two_bytes", "\xc0\xaf", R"("\ufffd\ufffd")"},
        {"overlong_three_bytes", "\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},
        {"surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"above_unicode", "\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_json(Json(c.input)), c.expected) << c.name;
}

TEST_F(JsonWriterTest, WithoutEnsureAsciiWritesUtf8AsIs) {
    JsonStyle style = JsonStyle::compact();
    style.ensure_ascii = false;
    // JSON requires escapes for characters below 0x20 whatever the style, so the newline and 0x01
    // are still escaped, while DEL and the multi-byte characters pass through.
    EXPECT_EQ(write_json(Json("\xc3\xa9\xf0\x9f\x98\x80\x7f\n\x01"), style),
              "\"\xc3\xa9\xf0\x9f\x98\x80\x7f\\n\\u0001\"");
    EXPECT_EQ(write_json(Json("a\xff"), style), "\"a\xef\xbf\xbd\"");
}

TEST_F(JsonWriterTest, OutputParsesBackToTheSameValue) {
    Json value = sample();
    value["text"] = "\xc3\xa9\xf0\x9f\x98\x80 \"quoted\" \\ \t tab";
    value["reals"] = {0.1, 1e-300, 1e300, -0.0, 123456789.125};
    for (const auto& style : {JsonStyle::indented(2), JsonStyle::spaced(), JsonStyle::compact()}) {
        const std::string text = write_json(value, style);
        EXPECT_EQ(Json::parse(text), value) << text;
        EXPECT_NE(text.back(), '\n');
    }
}

// Binary has no JSON form and is refused with an exception, unlike NaN and the infinities, which
// are written as null.
TEST_F(JsonWriterTest, RejectsBinaryValues) {
    EXPECT_THROW(write_json(Json::binary({1, 2, 3})), std::invalid_argument);
}

// A list from the service keeps its records; the rest is left out with one
// warning. Copying and moving the records out give the same.
TEST_F(JsonWriterTest, ObjectElementsKeepTheRecordsOfAList) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
        std::vector<std::string> warnings;
    };
    // A null counts as an empty list and logs nothing. In the mixed list the null, the "x" and the
    // inner list are skipped, 3 of 5: the record inside the inner list is not dug out. A single
    // record is not taken for a list of one.
    const Case cases[] = {
        {"no value", "null", "[]", {}},
        {"records only", R"([{"i":1},{"i":2}])", R"([{"i":1},{"i":2}])", {}},
        {"mixed",
         R"([{"i":1},null,"x",[{"i":3}],{"i":2}])",
         R"([{"i":1},{"i":2}])",
         {"[Vardant.Tests] Skipped 3 of 5 elements of the test list that were no records"}},
        {"no list",
         R"({"i":1})",
         "[]",
         {"[Vardant.Tests] Ignored the test list: a list was expected, not object"}},
    };
    log::init(false);
    log::Logger& logger = log::get_logger("Tests");
    for (const Case& c : cases) {
        for (const bool moved : {false, true}) {
            // Made inside the loop, so each run sees just its own lines. The input is parsed anew
            // as well, since the moving run may leave it emptied.
            test::LogCapture capture;
            Json input = Json::parse(c.input);
            const Json records = moved ? object_elements(std::move(input), "test list", logger)
                                       : object_elements(std::as_const(input), "test list", logger);
            EXPECT_EQ(records, Json::parse(c.expected)) << c.name << (moved ? " (moved)" : "");
            EXPECT_EQ(capture.lines(), c.warnings) << c.name << (moved ? " (moved)" : "");
        }
    }
}

// Every object and array of `value` holds room for its members only.
bool fitted(const Json& value) {
    if (value.is_object()) {
        const auto& members = value.get_ref<const Json::object_t&>();
        if (members.capacity() != members.size()) return false;
        for (const auto& member : members)
            if (!fitted(member.second)) return false;
        return true;
    }
    if (!value.is_array()) return true;
    const auto& items = value.get_ref<const Json::array_t&>();
    if (items.capacity() != items.size()) return false;
    for (const Json& item : items)
        if (!fitted(item)) return false;
    return true;
}

// The whole text given to an element stream in one piece.
std::optional<Json> stream_whole(std::string_view text, std::function<void(Json&&)> each) {
    JsonElementStream stream(std::move(each));
    stream.feed(text);
    // Only the end of the text shows that a number such as 42 is complete, so the answer has to
    // come from finish.
    return stream.finish();
}

TEST(JsonReader, ReadsWhatParseReadsInContainersOfTheirSize) {
    std::string records = "[";
    // Each of the 40 records gets 22 members, m0 to m20 and the tags. A vector doubling as it
    // grows would end with room for 32 of them, and for 64 records, so spare room left by the
    // reader would show up in fitted.
    for (int r = 0; r < 40; ++r) {
        records += r == 0 ? "{" : ",{";
        for (int m = 0; m < 21; ++m)
            records += (m == 0 ? "\"m" : ",\"m") + std::to_string(m) + "\":" + std::to_string(r * m);
        records += ",\"tags\":[\"a\",\"b\",\"c\"]}";
    }
    records += "]";
    // Some texts are here for one rule each. With repeated keys the later value takes the earlier
    // one's place, so five members become three and the object must have room for three.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold.
    const std::string texts[] = {
        R"({"b":1,"a":[1,2.5,-3,"x",true,false,null],"c":{},"d":[]})",
        R"([[],{},[[[]]],{"k":{"k":{"k":"v"}}},[{"x":[{"y":[1]}]}]])",
        R"({"a":1,"b":2,"a":{"z":3},"c":4,"b":null})",  // repeated keys
        R"(["\u00c4\ud834\udd1e", "tab\tnew\nline", "", "Äpfel"])",
        R"([18446744073709551615, -9223372036854775808, 9007199254740993, 1e308, 0.1, -0.0, 0, 1.0])",
        "42",
        R"("text")",
        "null",
        " \n\t[ 1 , 2 ]\n ",
        records,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const std::optional<Json> read = read_json(text);
        ASSERT_TRUE(read.has_value());
        const Json parsed = Json::parse(text);
        EXPECT_EQ(*read, parsed);
        EXPECT_EQ(read->dump(), parsed.dump());  // key order and number kinds
        EXPECT_TRUE(fitted(*read));

        // Read element by element: a list's elements arrive in order, whole
        // and fitted, and the list comes back empty; any other value whole.
        Json elements = Json::array();
        const std::optional<Json> rest = stream_whole(text, [&](Json&& element) {
            EXPECT_TRUE(fitted(element));
            elements.push_back(std::move(element));
        });
        ASSERT_TRUE(rest.has_value());
        EXPECT_EQ(rest->dump(), parsed.is_array() ? "[]" : parsed.dump());
        EXPECT_EQ(elements.dump(), parsed.is_array() ? parsed.dump() : "[]");
    }
}

// The text as a download gives it, in pieces of every size from one byte:
// the same elements and the same answer as read_json gives for the whole,
// valid or not.
TEST(JsonReader, ElementsReadFromPiecesAreThoseOfTheWholeText) {
    // The first text puts brackets, commas and escaped quotes inside strings, where they must not
    // end an element. One mark is split from the "1]" after it because \xBF1 would be read as a
    // single longer hex escape.
    const std::string texts[] = {
        R"([{"a":[1,{"b":"]}[{"}],"c":"\"\\"}, "x,y]", 12, -3.5e2, true, null, [], {}, [[]]])",
        "\xEF\xBB\xBF[1, 2]",      // a byte order mark, skipped as the parser skips it
        "\xEF\xBB\xBF{\"a\": 1}",  // a value that is no list, after a mark
        "\xEF\xBB[1]",             // half a mark
        " [ ] ",
        R"({"orders": [1, 2]})",
        "7",
        "[1,]",
        "[1 2]",
        "[1] x",
        "[,1]",
        R"([{"a":1})",
        R"([{"a":1}, {"b":)",
        R"(["open)",
        "[tru]",
        R"([1, "\u00e4", "tab\there"])",
        "",
        "[",
        " \xEF\xBB\xBF[1]",  // a mark anywhere else is no JSON
        "[\xEF\xBB\xBF"
        "1]",
        "[1, \xEF\xBB\xBF{}]",
        std::string("[]\0 ignored", 11),  // the reader takes a NUL for the end
        std::string("[1\0x]", 6),
        std::string("[\"a\0\"]", 6),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<Json> whole = read_json(text);
        // Going one past the length gives the empty text a round too; it feeds nothing and goes
        // straight to finish.
        for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
            Json elements = Json::array();
            JsonElementStream stream([&](Json&& element) { elements.push_back(std::move(element)); });
            // In pieces of one byte the 12 arrives as 1 and then 2, and a mark or an escape is cut
            // in the middle, so the stream has to carry an unfinished element over from one feed
            // to the next.
            for (std::size_t at = 0; at < text.size(); at += piece)
                stream.feed(std::string_view(text).substr(at, piece));
            const std::optional<Json> rest = stream.finish();
            ASSERT_EQ(rest.has_value(), whole.has_value()) << "pieces of " << piece;
            // Elements read before the break may already have been handed over, as the record in
            // [{"a":1}, {"b": can be, so they are not compared for a text that turns out invalid.
            if (!whole) continue;
            EXPECT_EQ(rest->dump(), whole->is_array() ? "[]" : whole->dump()) << "pieces of " << piece;
            EXPECT_EQ(elements.dump(), whole->is_array() ? whole->dump() : "[]") << "pieces of " << piece;
        }
    }
}

TEST(JsonReader, TextThatIsNoJsonGivesNothing) {
    const char* texts[] = {"",    "   ",         "[1,",  R"({"a"})", "1e500",       "[1] x",
                           "nul", R"("\ud800")", "[1,]", "{'a':1}",  R"({"a":1,})", "\"open"};
    for (const char* text : texts) {
        EXPECT_FALSE(read_json(text).has_value()) << text;
        EXPECT_FALSE(stream_whole(text, [](Json&&) {}).has_value()) << text;
        // With exceptions turned off, parse reports a failure as a discarded value, which confirms
        // that the library refuses the same texts.
        EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded()) << text;
    }
}

}  // namespace
}  // namespace vardant
