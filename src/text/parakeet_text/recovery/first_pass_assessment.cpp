/*
 * Answers whether an assessment carries a given signal and renders its signals as text for the
 * log. signal_list walks the stored order and takes each name from first_pass_signal_name; nothing
 * here computes a score or changes an assessment.
 */
#include "text/parakeet_text/recovery/first_pass_assessment.h"

#include <algorithm>

namespace brindlow::text::parakeet_text::recovery {

std::string_view first_pass_signal_name(FirstPassSignal signal) {
  switch (signal) {
    case FirstPassSignal::EmptyOrTinyOutput: return "EmptyOrTinyOutput";
    case FirstPassSignal::LowWordRate: return "LowWordRate";
    case FirstPassSignal::AdjacentRepetitionLoop: return "AdjacentRepetitionLoop";
    case FirstPassSignal::CompressedTimestamps: return "CompressedTimestamps";
    case FirstPassSignal::BoundaryArtifactTail: return "BoundaryArtifactTail";
    case FirstPassSignal::FrenchLanguageDrift: return "FrenchLanguageDrift";
    case FirstPassSignal::FrenchLocalEnglishContamination: return "FrenchLocalEnglishContamination";
    case FirstPassSignal::FrenchCatastrophicLowWordRate: return "FrenchCatastrophicLowWordRate";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. With no default
  // label, compilers can warn when a new enumerator has no name here.
  return "";
}

bool FirstPassAssessment::has(FirstPassSignal signal) const {
  return std::find(signals.begin(), signals.end(), signal) != signals.end();
}

std::string FirstPassAssessment::signal_list() const {
  std::string out = "[";
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (i > 0) out += ", ";
    out += first_pass_signal_name(signals[i]);
  }
  return out + "]";
}

}  // namespace brindlow::text::parakeet_text::recovery
