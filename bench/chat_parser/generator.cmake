# The seeded chat-log generator: a library for benchmarks and tests, so the
# tests that need it build without the benchmarks.
add_library(vardant_chat_log_generator STATIC "${CMAKE_CURRENT_LIST_DIR}/chat_log_generator.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/chat_log_generator.h")
target_include_directories(vardant_chat_log_generator PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(vardant_chat_log_generator PUBLIC vardant_core)
vardant_warnings(vardant_chat_log_generator)
