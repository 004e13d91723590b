#pragma once
// Perl-style regular expressions: PCRE2 (8-bit) with UTF and Unicode
// properties ("\w" and "\d" take every script), JIT-compiled once. A Regex is
// immutable after construction and may be matched from any thread at once.
// Never std::regex: it is slow and overflows the stack on long lines.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace vardant {

class RegexMatch {
public:
    // Capturing groups a pattern may have (group 0 is the whole match).
    static constexpr int kMaxGroups = 9;

    // Text of group `index`; empty when the group took no part in the match.
    std::string_view group(int index) const;
    bool took_part(int index) const;
    // Byte offsets of group `index` in the subject.
    size_t start(int index) const { return offsets_[2 * static_cast<size_t>(index)]; }
    size_t end(int index) const { return offsets_[2 * static_cast<size_t>(index) + 1]; }

private:
    friend class Regex;
    std::string_view subject_;
    std::array<size_t, 2 * (kMaxGroups + 1)> offsets_{};
};

class Regex {
public:
    enum class LetterCase { sensitive, ignored };
    // Where "^" and "$" match: at the subject's start and end only, or also
    // after and before every line feed inside it.
    enum class Anchors { subject, lines };

    // Throws std::invalid_argument with PCRE2's message when the pattern does
    // not compile or has more than RegexMatch::kMaxGroups groups.
    explicit Regex(std::string_view pattern, LetterCase letter_case = LetterCase::sensitive,
                   Anchors anchors = Anchors::subject);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The leftmost match in `subject` ("^" anchors a pattern at its start).
    // Text that is not valid UTF-8 throws std::invalid_argument instead of
    // reaching the matcher, which trusts its input; a matcher failure (such
    // as a resource limit) throws std::runtime_error.
    bool search(std::string_view subject, RegexMatch& match) const;
    bool search(std::string_view subject) const;
    // The leftmost match that starts at or after byte `offset` (which must be
    // within the subject), with the text before it still seen by lookbehinds,
    // "\b" and line anchors. The match's offsets count from the subject's
    // start. An offset inside a UTF-8 sequence throws std::invalid_argument.
    bool search(std::string_view subject, size_t offset, RegexMatch& match) const;

private:
    int run(std::string_view subject, size_t offset = 0) const;

    pcre2_real_code_8* code_ = nullptr;
    bool jit_ = false;
};

// Every match of `pattern` in `text` replaced by what `replacement` makes of
// it, left to right; an empty match moves on by one whole character.
std::string replace_all(const std::string& text, const Regex& pattern,
                        const std::function<std::string(const RegexMatch&)>& replacement);

}  // namespace vardant
