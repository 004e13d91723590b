/*
 * Keeps a path and a closed flag; opens no file.
 */
#include "client/core/database.h"

namespace vardant {

Database::Database(const std::filesystem::path& path) : path_(path) {}

Database::~Database() { close(); }

void Database::close() { closed_ = true; }

}  // namespace vardant
