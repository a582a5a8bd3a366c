#include "text/dictionary.h"

#include <algorithm>
#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::text::dictionary {
namespace {

const logging::Logger LOG("brindlow_app_lib::processing::dictionary");

// Where a row applies. A spoken form that is also ordinary speech ("react",
// "a sequel", "the sales force", "follow up" as a verb, "user id" in a help
// page) is respelled only for a code editor or a terminal; one that is never
// an ordinary word ("javascript", "git hub", "a p i") everywhere.
constexpr bool CODE = true;

struct Row {
  std::string_view spoken;
  std::string_view written;
  bool code_only = false;
};

// Spelled-out letters come before the run-together form of the same term,
// and "user id" before "user identifier", which it cannot match (a letter
// follows "id").
constexpr auto ROWS = std::to_array<Row>({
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
    {"sequel", "SQL", CODE},
    {"o auth", "OAuth"},
    {"oauth", "OAuth"},
    {"react", "React", CODE},
    {"qt", "Qt", CODE},
    {"typescript", "TypeScript", CODE},  // also a typed copy of a text
    {"javascript", "JavaScript"},
    {"node js", "Node.js"},
    {"next js", "Next.js"},
    {"user id", "userId", CODE},
    {"user identifier", "userId", CODE},
    {"auth token", "authToken", CODE},
    {"access token", "accessToken", CODE},
    {"refresh token", "refreshToken", CODE},
    {"use state", "useState", CODE},
    {"use effect", "useEffect", CODE},
    {"n p m", "npm"},
    {"npm", "npm"},
    {"git hub", "GitHub"},
    {"github", "GitHub"},
    {"sales force", "Salesforce", CODE},
    {"salesforce", "Salesforce"},
    {"hub spot", "HubSpot", CODE},
    {"hubspot", "HubSpot"},
    {"gain sight", "Gainsight", CODE},
    {"gainsight", "Gainsight"},
    {"sales loft", "Salesloft", CODE},
    {"salesloft", "Salesloft"},
    {"out reach", "Outreach", CODE},
    {"outreach", "Outreach", CODE},
    {"zo ho", "Zoho"},
    {"zoho", "Zoho"},
    {"gong", "Gong", CODE},
    {"intercom", "Intercom", CODE},
    {"zendesk", "Zendesk"},
    {"linked in", "LinkedIn", CODE},
    {"linkedin", "LinkedIn"},
    {"c r m", "CRM"},
    {"crm", "CRM"},
    {"o t e", "OTE"},
    {"ote", "OTE"},
    {"follow up", "follow-up", CODE},
});

std::vector<TermPair> build_vocabulary() {
  std::vector<TermPair> pairs;
  pairs.reserve(ROWS.size());
  for (const Row& row : ROWS) {
    if (auto pattern = build_pattern(row.spoken)) pairs.push_back({std::move(*pattern), row.written, row.code_only});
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
    const auto folded = u_foldCase(static_cast<UChar32>(unicode::next_scalar(text, pos)), U_FOLD_CASE_DEFAULT);
    unicode::append_utf8(out, static_cast<char32_t>(folded));
  }
  return out;
}

// Longer valid terms are compiled when they come in: only their escaped
// text can outgrow what the engine compiles. Far below that size.
constexpr std::size_t DEFERRED_TERM_BYTES = 1024;

bool is_opening_mark(char32_t c) {
  switch (c) {
    case U'"': case U'\'': case U'(': case U'[': case U'\u00AB': case U'\u201C': case U'\u2018':
    case U'\u00BF': case U'\u00A1':
      return true;
    default:
      return false;
  }
}

bool is_closing_mark(char32_t c) {
  switch (c) {
    case U'"': case U'\'': case U')': case U']': case U'\u00BB': case U'\u201D': case U'\u2019':
      return true;
    default:
      return false;
  }
}

bool is_sentence_end(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

// Whether the term at `start` of valid `subject` begins a sentence and the
// recogniser gave it the capital of one.
bool opens_sentence_with_capital(std::string_view subject, std::size_t start) {
  std::size_t first_end = start;
  if (start >= subject.size() || !unicode::is_uppercase(unicode::next_scalar(subject, first_end))) return false;
  std::size_t pos = start;
  auto previous = [&] {
    std::size_t at = pos;
    return unicode::previous_scalar(subject, at);
  };
  auto step_back = [&] { (void)unicode::previous_scalar(subject, pos); };
  while (pos > 0 && is_opening_mark(previous())) step_back();
  if (pos == 0) return true;
  if (!unicode::is_white_space(previous())) return false;
  bool line_break = false;
  while (pos > 0 && unicode::is_white_space(previous())) {
    const char32_t c = previous();
    line_break = line_break || c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
    step_back();
  }
  if (pos == 0 || line_break) return true;
  while (pos > 0 && is_closing_mark(previous())) step_back();
  return pos > 0 && is_sentence_end(previous());
}

// A written form whose first word has a capital after its first letter is
// a styled name and is kept as written; one that already opens with a
// capital, or with no letter, needs nothing.
bool takes_sentence_capital(std::string_view written) {
  std::size_t pos = 0;
  if (written.empty()) return false;
  const char32_t first = unicode::next_scalar(written, pos);
  if (!unicode::is_lowercase(first)) return false;
  while (pos < written.size()) {
    const char32_t c = unicode::next_scalar(written, pos);
    if (unicode::is_white_space(c)) break;
    if (unicode::is_uppercase(c)) return false;
  }
  return true;
}

std::string with_first_capital(std::string_view written) {
  std::size_t end = 0;
  (void)unicode::next_scalar(written, end);
  return unicode::to_upper_full(written.substr(0, end)) + std::string(written.substr(end));
}

}  // namespace

std::optional<unicode::Regex> build_pattern(std::string_view term) {
  // Bytes that are not UTF-8 cannot be trimmed by character; they go to the
  // engine as they are, so its refusal is what the warning reports.
  const bool valid = unicode::is_valid_utf8(term);
  // Terms and texts are compared in NFC, so a term typed with combining
  // accents still finds the word the recogniser wrote precomposed.
  const std::string composed = valid ? unicode::to_nfc(term) : std::string(term);
  const std::string_view body = valid ? unicode::trim_white_space(composed) : std::string_view(composed);
  if (body.empty()) return std::nullopt;
  const std::string pattern = R"((?i)(^|[^\pL\pN_])()" + unicode::escape(body) + R"()([^\pL\pN_]|$))";
  auto compiled = unicode::Regex::compile(pattern);
  if (compiled.is_err()) {
    // The term is the person's words and the log goes into the support
    // package: only its size is told.
    LOG.warn("dictionary: failed to compile pattern for a term of {} bytes: {}", term.size(), compiled.error());
    return std::nullopt;
  }
  return std::move(compiled).value();
}

namespace {

// A word in capitals only ("NPM", the French financial term, beside the
// package manager's "npm").
bool is_all_capitals(std::string_view term) {
  int capitals = 0;
  for (std::size_t pos = 0; pos < term.size();) {
    const char32_t c = unicode::next_scalar(term, pos);
    if (unicode::is_lowercase(c)) return false;
    capitals += unicode::is_uppercase(c) ? 1 : 0;
  }
  return capitals >= 2;
}

// `keep_acronyms`: a term written in capitals that the written form would
// change stays as it is.
std::string replace_term_matches(std::string_view text, const unicode::Regex& pattern, std::string_view written,
                                 bool keep_acronyms) {
  // Offsets below refer to this copy: the engine reads invalid input as its
  // repaired form, so the loop must walk the same bytes.
  const std::string subject = unicode::to_valid_utf8(text);
  std::string out;
  std::size_t copied = 0;
  std::size_t from = 0;
  std::optional<std::string> capitalised;
  while (from <= subject.size()) {
    auto m = pattern.find(subject, from);
    if (!m) break;
    const auto term = m->group(2);
    if (!term || term->empty()) break;
    const std::size_t term_start = static_cast<std::size_t>(term->data() - subject.data());
    const std::size_t term_end = term_start + term->size();
    if (keep_acronyms && *term != written && is_all_capitals(*term)) {
      from = term_end;
      continue;
    }
    out.append(subject, copied, m->start() - copied);
    out += m->group_or_empty(1);
    if (opens_sentence_with_capital(subject, term_start) && takes_sentence_capital(written)) {
      if (!capitalised) capitalised = with_first_capital(written);
      out += *capitalised;
    } else {
      out += written;
    }
    copied = term_end;
    from = term_end;
  }
  if (copied == 0 && out.empty()) return subject;
  out.append(subject, copied, std::string::npos);
  return out;
}

}  // namespace

std::string replace_whole_term(std::string_view text, const unicode::Regex& pattern, std::string_view written) {
  return replace_term_matches(text, pattern, written, false);
}

TermPattern::TermPattern(unicode::Regex compiled) : compiled_(std::move(compiled)) {
  std::call_once(once_, [] {});
}

const unicode::Regex* TermPattern::get() const {
  std::call_once(once_, [this] { compiled_ = build_pattern(term_); });
  return compiled_ ? &*compiled_ : nullptr;
}

std::optional<CompiledDictionaryEntry> compile_dictionary_entry(std::string_view from, std::string to) {
  const bool valid = unicode::is_valid_utf8(from);
  CompiledDictionaryEntry entry{nullptr, std::move(to), {}};
  if (!valid || from.size() > DEFERRED_TERM_BYTES) {
    auto pattern = build_pattern(from);
    if (!pattern) return std::nullopt;
    entry.pattern = std::make_shared<const TermPattern>(std::move(*pattern));
  } else {
    // The escaped text of a short valid term always compiles; only a blank
    // one gives no pattern, as build_pattern decides.
    if (unicode::trim_white_space(unicode::to_nfc(from)).empty()) return std::nullopt;
    entry.pattern = std::make_shared<const TermPattern>(std::string(from));
  }
  // build_pattern trims only valid text; other text keeps no pre-check. The
  // key is taken in NFC, as the pattern and the text are, so a term written
  // with combining marks is not skipped for its encoding.
  if (valid) entry.folded_term = fold_case_simple(unicode::to_nfc(unicode::trim_white_space(from)));
  return entry;
}

// The entries' folded terms, sorted and side by side. A term can only
// match where the character before it is not part of a word, so the text is
// looked up only at such places: the terms that open there share a prefix
// with the text, and each byte of it narrows their sorted range by a binary
// search. Building it costs a sort, and the lookup of a dictation a few
// binary searches per word, however many entries there are.
struct CompiledDictionary::TermIndex {
  std::string pool;                   // the terms in sorted order
  std::vector<std::uint32_t> offset;  // of each sorted term in pool, and the end
  std::vector<std::uint32_t> entry;   // the entry of each sorted term
  std::vector<std::uint32_t> always;  // entries with no folded term

  std::uint32_t size_of(std::uint32_t k) const { return offset[k + 1] - offset[k]; }
  std::uint8_t byte_of(std::uint32_t k, std::uint32_t depth) const {
    return static_cast<std::uint8_t>(pool[offset[k] + depth]);
  }
  std::string_view term(std::uint32_t k) const { return std::string_view(pool).substr(offset[k], size_of(k)); }

  explicit TermIndex(const std::vector<CompiledDictionaryEntry>& entries) {
    // Sorted by the first eight bytes packed into a number, then by the
    // whole term and the entry's place: most comparisons never leave the
    // key array, which matters once the terms outgrow the caches.
    struct Key {
      std::uint64_t prefix;
      std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const std::string& term = entries[i].folded_term;
      if (term.empty()) {
        always.push_back(i);
        continue;
      }
      std::uint64_t prefix = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        prefix = (prefix << 8) | (k < term.size() ? static_cast<std::uint8_t>(term[k]) : 0u);
      }
      keys.push_back({prefix, i});
      bytes += term.size();
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int c = entries[a.index].folded_term.compare(entries[b.index].folded_term);
      return c < 0 || (c == 0 && a.index < b.index);
    });
    pool.reserve(bytes);
    offset.reserve(keys.size() + 1);
    entry.reserve(keys.size());
    for (const Key& key : keys) {
      offset.push_back(static_cast<std::uint32_t>(pool.size()));
      pool += entries[key.index].folded_term;
      entry.push_back(key.index);
    }
    offset.push_back(static_cast<std::uint32_t>(pool.size()));
  }

  // Whether a term may open at `at` of folded `text`: the first byte of a
  // character, after the start or a character that is no ASCII letter,
  // digit or "_". Every character that folds to one of those is a letter
  // or a digit itself, so no place where a pattern can match is left out.
  static bool may_open_term(std::string_view text, std::size_t at) {
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) return false;
    if (at == 0) return true;
    const char before = text[at - 1];
    return !((before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') || (before >= '0' && before <= '9') ||
             before == '_');
  }

  void scan(std::string_view folded, std::vector<std::uint32_t>& out) const {
    const auto count = static_cast<std::uint32_t>(entry.size());
    if (count == 0) return;
    for (std::size_t at = 0; at < folded.size(); ++at) {
      if (!may_open_term(folded, at)) continue;
      const std::string_view rest = folded.substr(at);
      // [lo, hi): the terms whose first `depth` bytes are those of `rest`.
      std::uint32_t lo = 0;
      std::uint32_t hi = count;
      for (std::uint32_t depth = 0;; ++depth) {
        // Terms that end here sort first, and the text holds them.
        while (lo < hi && size_of(lo) == depth) out.push_back(entry[lo++]);
        if (lo == hi || depth >= rest.size()) break;
        if (hi - lo == 1) {
          if (rest.substr(depth).starts_with(term(lo).substr(depth))) out.push_back(entry[lo]);
          break;
        }
        const auto byte = static_cast<std::uint8_t>(rest[depth]);
        std::uint32_t first = lo;
        std::uint32_t last = hi;
        while (first < last) {
          const std::uint32_t mid = first + (last - first) / 2;
          if (byte_of(mid, depth) < byte) first = mid + 1; else last = mid;
        }
        lo = first;
        last = hi;
        while (first < last) {
          const std::uint32_t mid = first + (last - first) / 2;
          if (byte_of(mid, depth) <= byte) first = mid + 1; else last = mid;
        }
        hi = first;
      }
    }
  }
};

CompiledDictionary::CompiledDictionary() : CompiledDictionary(std::vector<CompiledDictionaryEntry>{}) {}

CompiledDictionary::CompiledDictionary(std::vector<CompiledDictionaryEntry> entries)
    : entries_(std::move(entries)), index_(std::make_unique<const TermIndex>(entries_)) {}

CompiledDictionary::CompiledDictionary(CompiledDictionary&&) noexcept = default;
CompiledDictionary& CompiledDictionary::operator=(CompiledDictionary&&) noexcept = default;
CompiledDictionary::~CompiledDictionary() = default;

void CompiledDictionary::candidates(std::string_view folded, std::vector<std::uint32_t>& out) const {
  out.clear();
  index_->scan(folded, out);
  out.insert(out.end(), index_->always.begin(), index_->always.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::string CompiledDictionary::apply(std::string_view text) const {
  // The patterns match without regard to case by simple case folding, so a
  // term absent from the folded text cannot match.
  if (entries_.empty()) return std::string(text);
  std::string out = unicode::to_valid_utf8(text);
  std::vector<std::uint32_t> pending;
  candidates(fold_case_simple(out), pending);
  for (std::size_t next = 0; next < pending.size();) {
    const std::uint32_t index = pending[next++];
    const CompiledDictionaryEntry& entry = entries_[index];
    const unicode::Regex* pattern = entry.pattern ? entry.pattern->get() : nullptr;
    if (!pattern) continue;
    std::string replaced = replace_whole_term(out, *pattern, entry.to);
    if (replaced == out) continue;
    out = std::move(replaced);
    // The new text may hold terms the old one did not (an entry's written
    // form can be a later entry's term): only later entries still apply.
    candidates(fold_case_simple(out), pending);
    pending.erase(pending.begin(), std::upper_bound(pending.begin(), pending.end(), index));
    next = 0;
  }
  return out;
}

std::string apply_compiled_dictionary(std::string_view text, const CompiledDictionary& dictionary) {
  return dictionary.apply(text);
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

std::string apply_developer_vocabulary(std::string_view text, VocabularyScope scope) {
  const bool code = scope == VocabularyScope::Code;
  const std::string lowered = unicode::to_lower_full(unicode::to_valid_utf8(text));
  bool any = false;
  for (std::size_t i = 0; i < ROWS.size() && !any; ++i)
    any = (code || !ROWS[i].code_only) && lowered.find(ROWS[i].spoken) != std::string::npos;
  if (!any) return std::string(text);
  std::string out(text);
  // In prose a word in capitals is an acronym of its own: no row respells it.
  for (const TermPair& pair : *DEVELOPER_VOCABULARY)
    if (code || !pair.code_only) out = replace_term_matches(out, pair.pattern, pair.written, !code);
  return out;
}

}  // namespace brindlow::text::dictionary
