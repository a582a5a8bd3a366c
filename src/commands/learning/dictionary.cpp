#include "commands/learning/dictionary.h"

#include <algorithm>
#include <unordered_set>

#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::commands::learning {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands::dictionary");

}  // namespace

Result<void> import_dictionary(text::DictionaryManager& dictionary, std::string_view json, bool replace) {
  auto parsed = text::parse_dictionary_entries(json);
  if (parsed.is_err()) return err("JSON invalide : " + parsed.error());
  auto skipped_entries = dictionary.add_all(*parsed, replace, text::DICTIONARY_MIN_FROM_CHARS);
  if (skipped_entries.is_err()) return std::move(skipped_entries).take_error();
  // The entries are the person's words, and the log goes into the support
  // package: it says how many were skipped and how long each was.
  for (const auto& entry : *skipped_entries) {
    LOG.debug("[dictionary] import skipped an entry of length {}", unicode::scalar_count(entry.from));
  }
  const std::size_t skipped = skipped_entries->size();
  if (skipped > 0) LOG.info("[dictionary] import complete — {} entries skipped (duplicates or invalid)", skipped);
  return ok();
}

std::vector<std::string> workspace_custom_words(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  // A set: a sync may send a long list, and its bound is checked on what is kept.
  std::unordered_set<std::string> keys;
  for (const std::string& word : words) {
    const std::string valid = unicode::to_valid_utf8(word);
    const std::string_view trimmed = unicode::trim_white_space(valid);
    if (trimmed.empty()) continue;
    if (!keys.insert(unicode::ascii_lower(trimmed)).second) continue;
    kept.emplace_back(trimmed);
  }
  return kept;
}

}  // namespace brindlow::commands::learning
