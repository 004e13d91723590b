#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/json.h"

namespace vardant {

namespace {

// Builds the value from the parser's events. The members of every open object
// and array gather in buffers kept per depth and reused, and each container
// is made once at its final size: a plain parse grows every container by
// doubling and leaves up to half of it empty for as long as the value lives.
class FittedBuilder : public nlohmann::json_sax<Json> {
public:
    Json take() { return std::move(root_); }

    bool null() override { return add(Json()); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    // Texts are copied, not taken: the parser's buffer has grown by doubling,
    // so a taken text would keep up to twice its size for as long as the
    // value lives, and the parser would grow a new buffer for the next. Keys
    // are made from a view of it: a key the process keeps copies nothing.
    bool string(string_t& value) override { return add(Json(std::as_const(value))); }
    bool binary(binary_t& value) override { return add(Json::binary(value)); }

    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& key) override {
        frames_[depth_ - 1].key = Key(std::string_view(key));
        return true;
    }
    bool end_object() override {
        Frame& frame = frames_[--depth_];
        Json value(Json::value_t::object);
        auto& members = value.get_ref<Json::object_t&>();
        members.reserve(frame.members.size());
        for (auto& [key, member] : frame.members) members.emplace_back(std::move(key), std::move(member));
        frame.members.clear();
        return add(std::move(value));
    }

    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override {
        Frame& frame = frames_[--depth_];
        Json value(Json::value_t::array);
        auto& items = value.get_ref<Json::array_t&>();
        items.reserve(frame.items.size());
        for (Json& item : frame.items) items.push_back(std::move(item));
        frame.items.clear();
        return add(std::move(value));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    using Member = Json::object_t::value_type;
    using Key = Member::first_type;

    struct Frame {
        bool object = false;
        Key key;
        std::vector<Member> members;
        std::vector<Json> items;
    };

    bool open(bool object) {
        if (depth_ == frames_.size()) frames_.emplace_back();
        frames_[depth_++].object = object;
        return true;
    }

    bool add(Json value) {
        if (depth_ == 0) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_[depth_ - 1];
        if (!frame.object) {
            frame.items.push_back(std::move(value));
            return true;
        }
        // A repeated key keeps its first place and takes the last value.
        for (auto& [key, member] : frame.members) {
            if (key == frame.key) {
                member = std::move(value);
                return true;
            }
        }
        frame.members.emplace_back(std::move(frame.key), std::move(value));
        return true;
    }

    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    Json root_;
};

}  // namespace

std::optional<Json> read_json(std::string_view text) {
    FittedBuilder builder;
    if (!Json::sax_parse(text, &builder)) return std::nullopt;
    return builder.take();
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An item's or a whole value's text, read as the reader reads it within the
// whole text: a byte order mark counts only at the very start of the whole.
std::optional<Json> read_piece(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) return std::nullopt;
    return read_json(text);
}

}  // namespace

JsonElementStream::JsonElementStream(std::function<void(Json&&)> each) : each_(std::move(each)) {}

bool JsonElementStream::fail() {
    state_ = State::failed;
    text_ = std::string();
    return false;
}

bool JsonElementStream::end_item() {
    std::optional<Json> value = read_piece(text_);
    if (!value) return fail();
    state_ = State::after_item;
    after_comma_ = false;
    // An unusually long item does not keep its room for the rest of the list.
    if (text_.capacity() > 1024 * 1024) text_ = std::string();
    text_.clear();
    each_(std::move(*value));
    return true;
}

bool JsonElementStream::feed(std::string_view piece) {
    if (state_ == State::failed) return false;
    if (ended_) return true;
    if (!bom_checked_) {
        // The parser skips a byte order mark at the very start; so does this,
        // whichever pieces it comes in.
        std::size_t used = 0;
        while (used < piece.size() && text_.size() < kByteOrderMark.size()) {
            text_ += piece[used++];
            if (!kByteOrderMark.starts_with(text_)) break;
        }
        if (text_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(text_)) return true;
        bom_checked_ = true;
        const std::string head =
            text_ == kByteOrderMark ? std::string() : std::exchange(text_, std::string());
        text_.clear();
        if (!head.empty() && !feed(head)) return false;
        return feed(piece.substr(used));
    }
    const std::size_t size = piece.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = piece[i];
        // The reader takes a NUL between tokens for the end of the text:
        // whatever follows is not read.
        if (c == '\0' && state_ != State::whole && !in_string_) {
            ended_ = true;
            return true;
        }
        switch (state_) {
            case State::start:
                if (is_space(c)) continue;
                if (c == '[') {
                    state_ = State::before_item;
                    after_comma_ = false;
                    continue;
                }
                // Any other value is read whole at the end.
                state_ = State::whole;
                text_.assign(piece.substr(i));
                return true;
            case State::whole:
                text_.append(piece.substr(i));
                return true;
            case State::before_item:
                if (is_space(c)) continue;
                if (c == ']' && !after_comma_) {
                    state_ = State::done;
                    continue;
                }
                state_ = State::item;
                text_.clear();
                depth_ = 0;
                in_string_ = false;
                escaped_ = false;
                scalar_ = c != '{' && c != '[' && c != '"';
                --i;  // read again as the item's first character
                continue;
            case State::after_item:
                if (is_space(c)) continue;
                if (c == ',') {
                    state_ = State::before_item;
                    after_comma_ = true;
                    continue;
                }
                if (c == ']') {
                    state_ = State::done;
                    continue;
                }
                return fail();
            case State::item: {
                if (scalar_) {
                    if (is_space(c) || c == ',' || c == ']') {
                        if (!end_item()) return false;
                        --i;  // the character after the item
                        continue;
                    }
                    text_ += c;
                    continue;
                }
                if (escaped_) {
                    escaped_ = false;
                    text_ += c;
                    continue;
                }
                // A run of characters that change nothing is taken at once.
                std::size_t end = i;
                while (end < size) {
                    const char d = piece[end];
                    if (d == '"' || d == '\\' ||
                        (!in_string_ && (d == '{' || d == '}' || d == '[' || d == ']' || d == '\0')))
                        break;
                    ++end;
                }
                text_.append(piece.data() + i, end - i);
                if (end == size) return true;
                i = end;
                const char mark = piece[i];
                if (mark == '\0') {  // between tokens: the end of the text
                    ended_ = true;
                    return true;
                }
                text_ += mark;
                if (in_string_) {
                    if (mark == '\\') {
                        escaped_ = true;
                    } else {  // the closing quote
                        in_string_ = false;
                        if (depth_ == 0 && !end_item()) return false;
                    }
                } else if (mark == '"') {
                    in_string_ = true;
                } else if (mark == '{' || mark == '[') {
                    ++depth_;
                } else if (mark == '\\') {
                    return fail();
                } else {
                    if (depth_ == 0) return fail();
                    if (--depth_ == 0 && !end_item()) return false;
                }
                continue;
            }
            case State::done:
                if (is_space(c)) continue;
                return fail();
            case State::failed:
                return false;
        }
    }
    return true;
}

std::optional<Json> JsonElementStream::finish() {
    if (!bom_checked_) return std::nullopt;  // nothing, or the start of a mark only
    switch (state_) {
        case State::done:
            return Json::array();
        case State::whole: {
            std::optional<Json> value = read_piece(text_);
            text_ = std::string();
            return value;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace vardant
