/*
 * Rewrites paths purely as text, without asking the file system, so links are not resolved and
 * nothing has to exist. Home expansion and normalising are independent steps, and each returns a
 * new string.
 */
#include "client/core/path_form.h"

#include <vector>

namespace vardant {

std::string expand_home(std::string_view path, std::string_view home) {
    if (home.empty() || path.empty() || path.front() != '~') return std::string(path);
    if (path.size() > 1 && path[1] != '/') return std::string(path);
    // A home of "/" must not turn "~/x" into "//x", which keeps two separators.
    while (!home.empty() && home.back() == '/') home.remove_suffix(1);
    std::string out(home);
    out += path.substr(1);
    // Only "~" with a home made entirely of slashes leaves nothing here, and that means the root.
    return out.empty() ? std::string("/") : out;
}

std::string normalise_path(std::string_view path) {
    if (path.empty()) return ".";
    size_t leading = 0;
    while (leading < path.size() && path[leading] == '/') ++leading;
    // Three or more leading separators count as one; only exactly two are kept.
    const std::string_view root = leading == 0 ? "" : leading == 2 ? "//" : "/";

    std::vector<std::string_view> parts;
    size_t pos = leading;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." cancels a real name but not another "..", so the relative "a/../../b" becomes
            // "../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (!root.empty()) continue;  // nothing lies above the root
        }
        parts.push_back(part);
    }

    std::string out(root);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out.empty() ? std::string(".") : out;
}

}  // namespace vardant
