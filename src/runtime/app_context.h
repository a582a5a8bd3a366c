#pragma once
// The application a dictation goes into, as recorded when it starts. The
// transcription request and the post-processing rules both read it.

#include <string>

#include "runtime/app_context_category.h"

namespace brindlow::runtime {

struct AppTranscriptionContext {
  std::string process_name;
  std::string window_title;
  AppContextCategory category = AppContextCategory::Unknown;
};

}  // namespace brindlow::runtime
