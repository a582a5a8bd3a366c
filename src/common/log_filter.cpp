/*
 * Turns a filter string into directives and decides with them whether a log record passes.
 * console_filter_from_env handles the blank and failing cases and hands other values to
 * parse_directives, which cuts the text into entries and reads them through trim and parse_level.
 * The resulting list goes to ConsoleFilter, which sorts it once on construction, so accepts only
 * has to walk it and compare.
 */
#include "common/log_filter.h"

#include <algorithm>
#include <cctype>

#include "common/unicode.h"

namespace brindlow::logging {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<Level> parse_level(std::string_view text) {
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "off") return Level::Off;
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

}  // namespace

ConsoleFilter::ConsoleFilter(std::vector<Directive> directives) : directives_(std::move(directives)) {
  // The order matters to accepts, which reads from the back. Stability lets the later of two
  // equal-length entries win: in "warn,debug" both count as length 0, debug stays last and
  // decides.
  std::stable_sort(directives_.begin(), directives_.end(), [](const Directive& a, const Directive& b) {
    return (a.target ? a.target->size() : 0) < (b.target ? b.target->size() : 0);
  });
}

bool ConsoleFilter::accepts(std::string_view target, Level level) const {
  // From the back, the first match is the longest one, so the walk can stop there. The match is on
  // plain leading text, not on whole path parts: a target "app" also covers "apple::x".
  for (auto it = directives_.rbegin(); it != directives_.rend(); ++it) {
    if (!it->target || target.substr(0, it->target->size()) == *it->target) {
      // Level numbers grow with verbosity: a limit of Info (3) passes Warn (2) and stops Debug
      // (4), and a limit of Off (0) stops everything.
      return level != Level::Off && static_cast<unsigned>(level) <= static_cast<unsigned>(it->limit);
    }
  }
  return false;
}

Result<std::vector<Directive>> parse_directives(std::string_view value) {
  std::string_view directives_part = value;
  if (auto slash = value.find('/'); slash != std::string_view::npos) {
    if (value.find('/', slash + 1) != std::string_view::npos) {
      return err("invalid log filter '" + std::string(value) + "' (too many '/'s)");
    }
    directives_part = value.substr(0, slash);
  }
  std::vector<Directive> out;
  while (true) {
    std::size_t comma = directives_part.find(',');
    std::string_view entry = trim(directives_part.substr(0, comma));
    if (!entry.empty()) {
      std::size_t eq = entry.find('=');
      if (eq == std::string_view::npos) {
        // A level name wins over a target of the same spelling; a target called "info" has to be
        // written with its level, as "info=trace".
        if (auto level = parse_level(entry)) {
          out.push_back({std::nullopt, *level});
        } else {
          out.push_back({std::string(entry), Level::Trace});
        }
      } else {
        std::string_view name = trim(entry.substr(0, eq));
        std::string_view level_text = trim(entry.substr(eq + 1));
        if (level_text.find('=') != std::string_view::npos) {
          return err("invalid log filter '" + std::string(entry) + "'");
        }
        auto level = parse_level(level_text);
        if (!level) return err("invalid logging level '" + std::string(level_text) + "' for '" + std::string(name) + "'");
        if (name.empty()) {
          out.push_back({std::nullopt, *level});
        } else {
          out.push_back({std::string(name), *level});
        }
      }
    }
    if (comma == std::string_view::npos) break;
    directives_part.remove_prefix(comma + 1);
  }
  return out;
}

ConsoleFilter console_filter_from_env(const std::optional<std::string>& value, std::string* warning) {
  const std::vector<Directive> info_everywhere{{std::nullopt, Level::Info}};
  // Blank in Unicode terms: a value of only no-break or ideographic spaces
  // would otherwise parse as a target and silence everything else.
  if (!value || !unicode::is_valid_utf8(*value) || unicode::trim_white_space(*value).empty())
    return ConsoleFilter(info_everywhere);
  auto parsed = parse_directives(*value);
  if (parsed.is_err()) {
    if (warning) {
      *warning = std::string("Ignoring invalid ") + LOG_FILTER_ENV + " value '" + *value + "': " + parsed.error() +
                 ". Falling back to info-level console logging";
    }
    return ConsoleFilter(info_everywhere);
  }
  // Reached by text such as ",", whose entries are all empty. An empty filter would drop every
  // record, errors included.
  if (parsed->empty()) return ConsoleFilter({{std::nullopt, Level::Error}});
  return ConsoleFilter(std::move(parsed).value());
}

}  // namespace brindlow::logging
