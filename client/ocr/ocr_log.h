#pragma once
// The loggers of components whose code is spread over several files.
#include "client/core/logger.h"

namespace vardant::ocr {

inline log::Logger& font_matcher_log() { return log::get_logger("FontMatcher"); }
inline log::Logger& ocr_log() { return log::get_logger("OCR"); }

}  // namespace vardant::ocr
