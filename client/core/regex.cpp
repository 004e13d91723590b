/*
 * Compiles patterns with PCRE2 and runs them on UTF-8 text, by JIT code where it is available and
 * by the interpreter otherwise. Each search goes through run(), which checks the subject and
 * offset, then matches into scratch memory owned by the calling thread. A successful search copies
 * the offsets from there into the caller's RegexMatch, so the compiled pattern is only read and
 * threads can share it. Replacement is a loop over such searches.
 */
#include "client/core/regex.h"

// Must come before pcre2.h, where it makes the unsuffixed names stand for the 8-bit functions and
// types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

#include "client/core/utf8.h"

namespace vardant {
namespace {

std::string error_text(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

// Match data and JIT stack of the calling thread: a pattern is shared by all
// threads, the scratch space of a match is not.
struct ThreadScratch {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;

    ThreadScratch() {
        // One pair of offsets for the whole match and one for each permitted group, which is why
        // the Regex constructor refuses patterns with more groups.
        data = pcre2_match_data_create(RegexMatch::kMaxGroups + 1, nullptr);
        context = pcre2_match_context_create(nullptr);
        // Grows on demand; the bound keeps a pathological line from taking memory without limit.
        jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (!data || !context || !jit_stack) throw std::bad_alloc();
        pcre2_jit_stack_assign(context, nullptr, jit_stack);
    }
    ~ThreadScratch() {
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;
};

ThreadScratch& scratch() {
    // Built at a thread's first match and freed when that thread ends, so later matches allocate
    // no new match data.
    thread_local ThreadScratch state;
    return state;
}

}  // namespace

std::string_view RegexMatch::group(int index) const {
    if (!took_part(index)) return {};
    return subject_.substr(start(index), end(index) - start(index));
}

bool RegexMatch::took_part(int index) const {
    // The range is tested first because start() indexes the array unchecked. PCRE2 marks a group
    // that was skipped, such as the second in "(a)|(b)" matched on "a", with PCRE2_UNSET.
    return index >= 0 && index <= kMaxGroups && start(index) != PCRE2_UNSET;
}

Regex::Regex(std::string_view pattern, LetterCase letter_case, Anchors anchors) {
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (letter_case == LetterCase::ignored) options |= PCRE2_CASELESS;
    if (anchors == Anchors::lines) options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                          &error_offset, nullptr);
    if (!code_) {
        throw std::invalid_argument("pattern does not compile at offset " + std::to_string(error_offset) +
                                    ": " + error_text(error));
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &groups);
    if (groups > static_cast<uint32_t>(RegexMatch::kMaxGroups)) {
        // The destructor does not run when a constructor throws, so the compiled code has to be
        // freed here.
        pcre2_code_free(code_);
        throw std::invalid_argument("pattern has more than " + std::to_string(RegexMatch::kMaxGroups) +
                                    " groups");
    }
    // Without JIT support the interpreter gives the same answers, only slower.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
}

Regex::~Regex() { pcre2_code_free(code_); }

int Regex::run(std::string_view subject, size_t offset) const {
    // Comes before the match because neither matcher call below validates the text: the JIT entry
    // point skips such checks, and the interpreter is told to by PCRE2_NO_UTF_CHECK.
    if (!is_valid_utf8(subject)) throw std::invalid_argument("subject is not valid UTF-8");
    if (offset > subject.size()) throw std::invalid_argument("search offset past the subject's end");
    // The JIT matcher trusts the offset; a start inside a character would read it as garbage.
    if (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80)
        throw std::invalid_argument("search offset inside a UTF-8 sequence");
    ThreadScratch& state = scratch();
    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const int rc = jit_ ? pcre2_jit_match(code_, text, subject.size(), offset, 0, state.data, state.context)
                        : pcre2_match(code_, text, subject.size(), offset, PCRE2_NO_UTF_CHECK, state.data,
                                      state.context);
    // "No match" is also a negative code, but an ordinary result that callers recognise by its
    // sign; other negative codes are failures.
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
        throw std::runtime_error("pattern match failed: " + error_text(rc));
    return rc;
}

bool Regex::search(std::string_view subject) const { return run(subject) >= 0; }

bool Regex::search(std::string_view subject, RegexMatch& match) const { return search(subject, 0, match); }

bool Regex::search(std::string_view subject, size_t offset, RegexMatch& match) const {
    if (run(subject, offset) < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch().data);
    // Stores a view, not a copy, so the subject must outlive every use of group().
    match.subject_ = subject;
    // Copied because the next search on this thread overwrites the scratch data. A replacement
    // callback may therefore run other patterns while it still holds its match.
    for (size_t i = 0; i < match.offsets_.size(); ++i) match.offsets_[i] = ovector[i];
    return true;
}

std::string replace_all(const std::string& text, const Regex& pattern,
                        const std::function<std::string(const RegexMatch&)>& replacement) {
    std::string out;
    size_t copied = 0;
    size_t at = 0;
    RegexMatch match;
    while (at <= text.size() && pattern.search(text, at, match)) {
        // `copied` marks the end of the text already dealt with, and `at` where the next search
        // starts. They differ only after an empty match, and the character stepped over is then
        // copied by a later append. Replacing "x*" by "-" in "ab" gives "-", "a-" and "b-",
        // together "-a-b-".
        out.append(text, copied, match.start(0) - copied);
        out += replacement(match);
        copied = match.end(0);
        at = copied;
        if (match.end(0) == match.start(0)) {
            // An empty match: step over one whole character so the search moves on.
            if (at == text.size()) break;
            do ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        }
    }
    // Adds what follows the last match, or the whole text when nothing matched.
    out.append(text, copied);
    return out;
}

}  // namespace vardant
