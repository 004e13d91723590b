#pragma once
// The normal form of paths the user types into the settings file.
#include <string>
#include <string_view>

namespace vardant {

// Replaces a leading "~" (alone or before "/") by `home`. Other forms such as
// "~name" stay as they are, and so does everything when `home` is empty.
std::string expand_home(std::string_view path, std::string_view home);

// Removes "." parts and "x/.." pairs, collapses repeated separators and drops
// a trailing one. Unlike lexically_normal(), "a/b/" becomes "a/b". A path that
// reduces to nothing is ".", and exactly two leading separators are kept, as
// POSIX leaves their meaning to the system.
std::string normalise_path(std::string_view path);

}  // namespace vardant
