#pragma once
// The seven built-in French dictation cases the post-processing benchmark
// runs over, with the facts a faithful rewrite must keep and the renderings
// that betray a damaged one. Constant data: every view points at static
// text, nothing allocates, and the table may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brindlow::eval {

// The kinds of benchmark issues. The order is fixed: it is the index used
// when issues are counted and the order of the counts in a report.
enum class IssueKind : std::uint8_t {
  ProperNameChanged,
  CompanyChanged,
  ToolTranslatedOrModified,
  SalaryDateAvailabilityChanged,
  ActionDropped,
  InventedFact,
  ImportantDetailDropped,
  ModeMismatch,
  TooCreative,
};
inline constexpr std::size_t ISSUE_KIND_COUNT = 9;

// "proper_name_changed" ... "too_creative": the report's text for a kind.
std::string_view issue_kind_name(IssueKind kind);

// A wrong rendering searched for (case-insensitively) in an output; finding
// it raises an issue of `kind` whose detail is `reason`.
struct KnownBadForm {
  std::string_view bad_text;
  std::string_view reason;
  IssueKind kind = IssueKind::InventedFact;
};

struct BenchmarkCase {
  std::string_view id;
  // The dictated source text, sent unchanged as the user message.
  std::string_view text;
  // Names, companies, tools and places; checked case-sensitively.
  std::span<const std::string_view> entities;
  // Numbers, dates, salaries and availability; checked case-sensitively.
  std::span<const std::string_view> numeric_facts;
  // Next-action details; checked case-insensitively.
  std::span<const std::string_view> action_facts;
  // Section labels expected in the structured modes' outputs.
  std::span<const std::string_view> section_markers;
  std::span<const KnownBadForm> known_bad_forms;
};

// ilona_base, ilona_fillers, ilona_actor, teodor_nodejs, teodor_followup,
// wilma_tools, ilona_short: the run order when no case is named. Constant-
// initialised, so it may be read during any other static initialisation.
extern const std::span<const BenchmarkCase> BUILTIN_BENCHMARK_CASES;

// The built-in case whose id equals `id` byte for byte (case-sensitive).
std::optional<BenchmarkCase> find_builtin_case(std::string_view id);

}  // namespace brindlow::eval
