/*
 * Edits the voice-snippet list so that a refused change leaves no trace. Adding, updating and
 * syncing trim the incoming texts, validate them, look for clashing triggers, build the new list
 * as a copy, check its bounds against the old one, and only then move it over the caller's list.
 * Removal edits in place, since it fails only when nothing matched. Triggers clash by their
 * lower-cased key, while the text is stored with the case it was given.
 */
#include "commands/learning/snippets.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "common/unicode.h"
#include "settings/copies.h"

namespace brindlow::commands::learning {
namespace {

using brindlow::settings::VoiceSnippet;
using brindlow::settings::VoiceSnippets;

std::string trimmed(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  // Copied into a string of its own because the trimmed view points into the local valid, which
  // ends with this function.
  return std::string(unicode::trim_white_space(valid));
}

std::string trigger_key(std::string_view trimmed_trigger) { return unicode::to_lower_full(trimmed_trigger); }

std::string duplicate_trigger_message(std::string_view trigger) {
  return "A snippet with trigger '" + std::string(trigger) + "' already exists";
}

std::string not_found_message(std::string_view id) { return "Snippet not found: " + std::string(id); }

bool is_workspace_id(std::string_view id) { return id.starts_with(WORKSPACE_SNIPPET_PREFIX); }

// Counts the texts alone; the JSON's field names and punctuation are not part of the sum.
std::size_t written_bytes(const VoiceSnippets& list) {
  std::size_t n = 0;
  for (const VoiceSnippet& s : list) {
    n += brindlow::settings::written_text_bytes(s.id) + brindlow::settings::written_text_bytes(s.trigger) +
         brindlow::settings::written_text_bytes(s.expansion);
  }
  return n;
}

// A bound refuses only growth: a stored list of 120 may become 119 or stay at 120, but not reach
// 121. Count and bytes are judged separately, so a change that lowers one can still be refused for
// raising the other.
Result<void> check_list_bounds(const VoiceSnippets& before, const VoiceSnippets& after) {
  if (after.size() > MAX_VOICE_SNIPPETS && after.size() > before.size()) {
    return err("Too many voice snippets (max " + std::to_string(MAX_VOICE_SNIPPETS) + ")");
  }
  const std::size_t bytes = written_bytes(after);
  if (bytes > VOICE_SNIPPETS_MAX_BYTES && bytes > written_bytes(before)) {
    return err("Voice snippets exceed the " + std::to_string(VOICE_SNIPPETS_MAX_BYTES) + " byte limit");
  }
  return ok();
}

}  // namespace

// Expects trimmed input: a trigger of blanks alone would pass the empty check. Lengths count
// characters, so 200 times "é" fits although it takes 400 bytes.
std::optional<std::string> validate_snippet_fields(std::string_view trigger, std::string_view expansion) {
  if (trigger.empty()) return "Trigger cannot be empty";
  if (const auto n = unicode::scalar_count(trigger); n > MAX_TRIGGER_CHARS) {
    return "Trigger too long (" + std::to_string(n) + " chars, max " + std::to_string(MAX_TRIGGER_CHARS) + ")";
  }
  if (expansion.empty()) return "Expansion cannot be empty";
  if (const auto n = unicode::scalar_count(expansion); n > MAX_EXPANSION_CHARS) {
    return "Expansion too long (" + std::to_string(n) + " chars, max " + std::to_string(MAX_EXPANSION_CHARS) + ")";
  }
  return std::nullopt;
}

std::string user_snippet_id(std::uint64_t random) {
  // Room for 16 digits and the closing zero byte. The padding keeps ids equally long: 42 gives
  // "snip_000000000000002a".
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, random);
  return std::string("snip_") + digits;
}

Result<VoiceSnippet> add_voice_snippet(VoiceSnippets& list, std::string_view trigger, std::string_view expansion,
                                       std::uint64_t random) {
  VoiceSnippet snippet{user_snippet_id(random), trimmed(trigger), trimmed(expansion)};
  if (auto problem = validate_snippet_fields(snippet.trigger, snippet.expansion)) return err(*problem);
  const std::string key = trigger_key(snippet.trigger);
  for (const VoiceSnippet& existing : list) {
    // The stored trigger is trimmed again, so one saved with stray blanks still clashes. Workspace
    // snippets are compared as well.
    if (trigger_key(trimmed(existing.trigger)) == key) return err(duplicate_trigger_message(snippet.trigger));
  }
  VoiceSnippets grown = list;
  grown.push_back(snippet);
  BRINDLOW_TRY(check_list_bounds(list, grown));
  list = std::move(grown);
  return snippet;
}

Result<void> update_voice_snippet(VoiceSnippets& list, std::string_view id, std::string_view trigger,
                                  std::string_view expansion) {
  const std::string new_trigger = trimmed(trigger);
  const std::string new_expansion = trimmed(expansion);
  if (auto problem = validate_snippet_fields(new_trigger, new_expansion)) return err(*problem);
  const std::string key = trigger_key(new_trigger);
  for (const VoiceSnippet& existing : list) {
    // Leaving out the snippet's own id lets it keep its trigger or change only the case, such as
    // "Sig" to "sig".
    if (existing.id != id && trigger_key(trimmed(existing.trigger)) == key) {
      return err(duplicate_trigger_message(new_trigger));
    }
  }
  VoiceSnippets changed = list;
  // The search runs in the copy, so the edits below stay away from list until the bounds have
  // passed.
  auto found = std::find_if(changed.begin(), changed.end(), [&](const VoiceSnippet& s) { return s.id == id; });
  if (found == changed.end()) return err(not_found_message(id));
  found->trigger = new_trigger;
  found->expansion = new_expansion;
  BRINDLOW_TRY(check_list_bounds(list, changed));
  list = std::move(changed);
  return ok();
}

Result<void> remove_voice_snippet(VoiceSnippets& list, std::string_view id) {
  // The count of erased snippets tells a removal from an unknown id, which leaves the list
  // untouched. The id's prefix plays no part.
  if (std::erase_if(list, [&](const VoiceSnippet& s) { return s.id == id; }) == 0) return err(not_found_message(id));
  return ok();
}

Result<void> sync_workspace_voice_snippets(VoiceSnippets& list, const VoiceSnippets& incoming) {
  // Refused before the checks below, which compare every pair.
  if (incoming.size() > MAX_VOICE_SNIPPETS && incoming.size() > list.size()) {
    return err("Too many voice snippets (max " + std::to_string(MAX_VOICE_SNIPPETS) + ")");
  }
  VoiceSnippets checked;
  std::vector<std::string> keys;
  for (const VoiceSnippet& given : incoming) {
    // The id is taken as given, not trimmed, so a leading blank fails the prefix check below.
    VoiceSnippet snippet{given.id, trimmed(given.trigger), trimmed(given.expansion)};
    if (auto problem = validate_snippet_fields(snippet.trigger, snippet.expansion)) return err(*problem);
    if (!is_workspace_id(snippet.id)) {
      return err("Workspace-managed snippet ids must start with '" + std::string(WORKSPACE_SNIPPET_PREFIX) + "'");
    }
    for (const VoiceSnippet& earlier : checked) {
      if (earlier.id == snippet.id) return err("Duplicate workspace snippet id '" + snippet.id + "'");
    }
    std::string key = trigger_key(snippet.trigger);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      return err("Duplicate workspace snippet trigger '" + snippet.trigger + "'");
    }
    keys.push_back(std::move(key));
    checked.push_back(std::move(snippet));
  }
  VoiceSnippets synced = list;
  // Old workspace snippets go before the new ones are appended: user A, workspace B, user C with
  // incoming D gives A, C, D. An empty sync just removes them.
  std::erase_if(synced, [](const VoiceSnippet& s) { return is_workspace_id(s.id); });
  synced.insert(synced.end(), std::make_move_iterator(checked.begin()), std::make_move_iterator(checked.end()));
  // The bound covers both kinds together: 60 user snippets with 50 incoming make 110, refused if
  // the list held 80 before.
  BRINDLOW_TRY(check_list_bounds(list, synced));
  list = std::move(synced);
  return ok();
}

}  // namespace brindlow::commands::learning
