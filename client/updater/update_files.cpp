/*
 * Deletes files or whole folders for clean-up steps that must not throw.
 */
#include "client/updater/update_files.h"

#include <system_error>

namespace vardant::updater {

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace vardant::updater
