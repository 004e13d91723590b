#pragma once
// The program's one source of random identifiers.
#include <string>

namespace vardant {

// A random (version 4) UUID in its canonical form: 36 lower-case characters,
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", without braces.
std::string random_uuid();

}  // namespace vardant
