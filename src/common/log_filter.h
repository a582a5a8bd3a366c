#pragma once
// Log filters: the console's directive list ("warn,brindlow_app_lib::managers=trace")
// and the file's single level. Both run for every record of every thread, so
// they neither allocate nor lock.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"
#include "common/result.h"

namespace brindlow::logging {

// The environment variable the console filter is read from.
inline constexpr const char* LOG_FILTER_ENV = "BRINDLOW_LOG";

struct Directive {
  std::optional<std::string> target;
  Level limit = Level::Info;
};

class ConsoleFilter {
 public:
  // Directives in the order given; they are kept sorted by target length,
  // shortest first, equal lengths in their original order.
  explicit ConsoleFilter(std::vector<Directive> directives);

  // The longest directive target that prefixes the record's target decides;
  // a record no directive matches is dropped.
  bool accepts(std::string_view target, Level level) const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
};

// Parses comma-separated entries, each a level, a target, or target=level
// (level names case-insensitive). A "/pattern" suffix is accepted and ignored.
// A lone target means every level of it.
Result<std::vector<Directive>> parse_directives(std::string_view value);

// The console filter from the variable's value: info for everything when the
// value is absent, not valid UTF-8 or only White_Space; error for everything
// when it parses into no directive; on a parse error a warning names the
// value and info is used.
ConsoleFilter console_filter_from_env(const std::optional<std::string>& value,
                                      std::string* warning = nullptr);

// The file's filter: level number at most min(FILE_LOG_LEVEL, 5).
inline bool file_accepts(Level level) {
  unsigned limit = FILE_LOG_LEVEL.load(std::memory_order_relaxed);
  if (limit > 5) limit = 5;
  return static_cast<unsigned>(level) <= limit && level != Level::Off;
}

}  // namespace brindlow::logging
