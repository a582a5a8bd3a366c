/*
 * Looks the clock up at call time, with the real one also covering a null registered pointer.
 */
#include "dictation/dictation_seams.h"

namespace brindlow::dictation {

std::shared_ptr<Clock> dictation_clock(const shell::AppHandle& app) {
  if (auto facilities = app.try_state<DictationFacilities>(); facilities && facilities->clock) return facilities->clock;
  return Clock::real();
}

}  // namespace brindlow::dictation
