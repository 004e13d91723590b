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
    // `each`: given, the elements of a list at the top level go to it as
    // they are read, and the list itself stays empty.
    explicit FittedBuilder(const std::function<void(Json&&)>* each = nullptr) : each_(each) {}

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
            if (depth_ == 1 && each_ != nullptr) {
                (*each_)(std::move(value));
                return true;
            }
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

    const std::function<void(Json&&)>* each_;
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

std::optional<Json> read_json_elements(std::string_view text, const std::function<void(Json&&)>& each) {
    FittedBuilder builder(&each);
    if (!Json::sax_parse(text, &builder)) return std::nullopt;
    return builder.take();
}

}  // namespace vardant
