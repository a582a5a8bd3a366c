#include "processing/dictionary.h"

#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "common/logging/log.h"
#include "common/text/unicode.h"

namespace brindlow::processing::dictionary {
namespace {

const logging::Logger LOG("brindlow_app_lib::processing::dictionary");

struct Row {
  std::string_view spoken;
  std::string_view written;
};

// Spelled-out letters come before the run-together form of the same term,
// and "user id" before "user identifier", which it cannot match (a letter
// follows "id").
constexpr std::array<Row, 53> ROWS = {{
    {"a p i", "API"},
    {"api", "API"},
    {"j w t", "JWT"},
    {"jwt", "JWT"},
    {"json web token", "JWT"},
    {"s d k", "SDK"},
    {"sdk", "SDK"},
    {"c l i", "CLI"},
    {"cli", "CLI"},
    {"s q l", "SQL"},
    {"sql", "SQL"},
    {"sequel", "SQL"},
    {"o auth", "OAuth"},
    {"oauth", "OAuth"},
    {"react", "React"},
    {"qt", "Qt"},
    {"typescript", "TypeScript"},
    {"javascript", "JavaScript"},
    {"node js", "Node.js"},
    {"next js", "Next.js"},
    {"user id", "userId"},
    {"user identifier", "userId"},
    {"auth token", "authToken"},
    {"access token", "accessToken"},
    {"refresh token", "refreshToken"},
    {"use state", "useState"},
    {"use effect", "useEffect"},
    {"n p m", "npm"},
    {"npm", "npm"},
    {"git hub", "GitHub"},
    {"github", "GitHub"},
    {"sales force", "Salesforce"},
    {"salesforce", "Salesforce"},
    {"hub spot", "HubSpot"},
    {"hubspot", "HubSpot"},
    {"gain sight", "Gainsight"},
    {"gainsight", "Gainsight"},
    {"sales loft", "Salesloft"},
    {"salesloft", "Salesloft"},
    {"out reach", "Outreach"},
    {"outreach", "Outreach"},
    {"zo ho", "Zoho"},
    {"zoho", "Zoho"},
    {"gong", "Gong"},
    {"intercom", "Intercom"},
    {"zendesk", "Zendesk"},
    {"linked in", "LinkedIn"},
    {"linkedin", "LinkedIn"},
    {"c r m", "CRM"},
    {"crm", "CRM"},
    {"o t e", "OTE"},
    {"ote", "OTE"},
    {"follow up", "follow-up"},
}};

std::vector<TermPair> build_vocabulary() {
  std::vector<TermPair> pairs;
  pairs.reserve(ROWS.size());
  for (const Row& row : ROWS) {
    if (auto pattern = build_pattern(row.spoken)) pairs.push_back({std::move(*pattern), row.written});
  }
  return pairs;
}

// Simple (one character for one) Unicode case folding: the relation by which
// the patterns' "(?i)" matches, so two texts such a pattern takes as equal
// fold to the same bytes. Input must be valid UTF-8.
std::string fold_case_simple(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
      ++pos;
      continue;
    }
    const auto folded = u_foldCase(static_cast<UChar32>(text::next_scalar(text, pos)), U_FOLD_CASE_DEFAULT);
    text::append_utf8(out, static_cast<char32_t>(folded));
  }
  return out;
}

}  // namespace

std::optional<text::Regex> build_pattern(std::string_view term) {
  // Bytes that are not UTF-8 cannot be trimmed by character; they go to the
  // engine as they are, so its refusal is what the warning reports.
  const bool valid = text::is_valid_utf8(term);
  // Terms and texts are compared in NFC, so a term typed with combining
  // accents still finds the word the recogniser wrote precomposed.
  const std::string composed = valid ? text::to_nfc(term) : std::string(term);
  const std::string_view body = valid ? text::trim_white_space(composed) : std::string_view(composed);
  if (body.empty()) return std::nullopt;
  const std::string pattern = R"((?i)(^|[^\pL\pN_])()" + text::escape(body) + R"()([^\pL\pN_]|$))";
  auto compiled = text::Regex::compile(pattern);
  if (compiled.is_err()) {
    LOG.warn("dictionary: failed to compile pattern for '{}': {}", term, compiled.error());
    return std::nullopt;
  }
  return std::move(compiled).value();
}

std::string replace_whole_term(std::string_view text, const text::Regex& pattern, std::string_view written) {
  // Offsets below refer to this copy: the engine reads invalid input as its
  // repaired form, so the loop must walk the same bytes.
  const std::string subject = text::to_valid_utf8(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t from = 0;
  while (from <= subject.size()) {
    auto m = pattern.find(subject, from);
    if (!m) break;
    const auto term = m->group(2);
    if (!term || term->empty()) break;
    const std::size_t term_end = static_cast<std::size_t>(term->data() - subject.data()) + term->size();
    out.append(subject, copied, m->start() - copied);
    out += m->group_or_empty(1);
    out += written;
    copied = term_end;
    from = term_end;
  }
  if (copied == 0 && out.empty()) return subject;
  out.append(subject, copied, std::string::npos);
  return out;
}

std::optional<CompiledDictionaryEntry> compile_dictionary_entry(std::string_view from, std::string to) {
  auto pattern = build_pattern(from);
  if (!pattern) return std::nullopt;
  CompiledDictionaryEntry entry{std::make_shared<const text::Regex>(std::move(*pattern)), std::move(to), {}};
  // build_pattern trims only valid text; other text keeps no pre-check. The
  // key is taken in NFC, as the pattern and the text are, so a term written
  // with combining marks is not skipped for its encoding.
  if (text::is_valid_utf8(from)) entry.folded_term = fold_case_simple(text::to_nfc(text::trim_white_space(from)));
  return entry;
}

std::string apply_compiled_dictionary(std::string_view text, const std::vector<CompiledDictionaryEntry>& entries) {
  // The patterns match without regard to case by simple case folding, so a
  // term absent from the folded text cannot match: with thousands of
  // entries and a dictation that holds a handful, the search is what costs.
  if (entries.empty()) return std::string(text);
  std::string out = text::to_valid_utf8(text);
  std::string folded = fold_case_simple(out);
  for (const CompiledDictionaryEntry& entry : entries) {
    if (!entry.folded_term.empty() && folded.find(entry.folded_term) == std::string::npos) continue;
    std::string next = replace_whole_term(out, *entry.pattern, entry.to);
    if (next == out) continue;
    out = std::move(next);
    folded = fold_case_simple(out);
  }
  return out;
}

std::string apply_term_pair(std::string_view text, const TermPair& pair) {
  return replace_whole_term(text, pair.pattern, pair.written);
}

const std::vector<TermPair>& DeveloperVocabulary::get() const {
  static const std::vector<TermPair> pairs = build_vocabulary();
  return pairs;
}

const std::vector<std::string_view>& DeveloperVocabulary::spoken_forms() const {
  static const std::vector<std::string_view> forms = [] {
    std::vector<std::string_view> out;
    for (const Row& row : ROWS) out.push_back(row.spoken);
    return out;
  }();
  return forms;
}

std::string apply_developer_vocabulary(std::string_view text) {
  const std::string lowered = text::to_lower_full(text::to_valid_utf8(text));
  bool any = false;
  for (const std::string_view spoken : DEVELOPER_VOCABULARY.spoken_forms()) {
    if (lowered.find(spoken) != std::string::npos) {
      any = true;
      break;
    }
  }
  if (!any) return std::string(text);
  std::string out(text);
  for (const TermPair& pair : *DEVELOPER_VOCABULARY) out = apply_term_pair(out, pair);
  return out;
}

}  // namespace brindlow::processing::dictionary
