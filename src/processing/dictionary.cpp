#include "processing/dictionary.h"

#include <algorithm>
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
  if (start >= subject.size() || !text::is_uppercase(text::next_scalar(subject, first_end))) return false;
  std::size_t pos = start;
  auto previous = [&] {
    std::size_t at = pos;
    return text::previous_scalar(subject, at);
  };
  auto step_back = [&] { (void)text::previous_scalar(subject, pos); };
  while (pos > 0 && is_opening_mark(previous())) step_back();
  if (pos == 0) return true;
  if (!text::is_white_space(previous())) return false;
  bool line_break = false;
  while (pos > 0 && text::is_white_space(previous())) {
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
  const char32_t first = text::next_scalar(written, pos);
  if (!text::is_lowercase(first)) return false;
  while (pos < written.size()) {
    const char32_t c = text::next_scalar(written, pos);
    if (text::is_white_space(c)) break;
    if (text::is_uppercase(c)) return false;
  }
  return true;
}

std::string with_first_capital(std::string_view written) {
  std::size_t end = 0;
  (void)text::next_scalar(written, end);
  return text::to_upper_full(written.substr(0, end)) + std::string(written.substr(end));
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
  std::optional<std::string> capitalised;
  while (from <= subject.size()) {
    auto m = pattern.find(subject, from);
    if (!m) break;
    const auto term = m->group(2);
    if (!term || term->empty()) break;
    const std::size_t term_start = static_cast<std::size_t>(term->data() - subject.data());
    const std::size_t term_end = term_start + term->size();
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

TermPattern::TermPattern(text::Regex compiled) : compiled_(std::move(compiled)) {
  std::call_once(once_, [] {});
}

const text::Regex* TermPattern::get() const {
  std::call_once(once_, [this] { compiled_ = build_pattern(term_); });
  return compiled_ ? &*compiled_ : nullptr;
}

std::optional<CompiledDictionaryEntry> compile_dictionary_entry(std::string_view from, std::string to) {
  const bool valid = text::is_valid_utf8(from);
  CompiledDictionaryEntry entry{nullptr, std::move(to), {}};
  if (!valid || from.size() > DEFERRED_TERM_BYTES) {
    auto pattern = build_pattern(from);
    if (!pattern) return std::nullopt;
    entry.pattern = std::make_shared<const TermPattern>(std::move(*pattern));
  } else {
    // The escaped text of a short valid term always compiles; only a blank
    // one gives no pattern, as build_pattern decides.
    if (text::trim_white_space(text::to_nfc(from)).empty()) return std::nullopt;
    entry.pattern = std::make_shared<const TermPattern>(std::string(from));
  }
  // build_pattern trims only valid text; other text keeps no pre-check. The
  // key is taken in NFC, as the pattern and the text are, so a term written
  // with combining marks is not skipped for its encoding.
  if (valid) entry.folded_term = fold_case_simple(text::to_nfc(text::trim_white_space(from)));
  return entry;
}

// A trie over the entries' folded terms with failure links (Aho-Corasick):
// one pass over a folded text names every entry whose term it holds, at a
// cost that depends on the text and not on the number of entries. Nodes are
// numbered breadth first and a node's children are consecutive and sorted by
// their byte, so a child is found by a binary search over a short range.
struct CompiledDictionary::Automaton {
  static constexpr std::uint32_t NONE = 0;  // the root holds no term

  struct Node {
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
    std::uint32_t fail = 0;         // longest proper suffix that is a node
    std::uint32_t next_output = 0;  // nearest node on the fail chain that ends terms
    std::uint32_t first_end = 0;    // into ends: the entries whose term ends here
    std::uint32_t end_count = 0;
  };
  std::vector<Node> nodes;
  std::vector<std::uint8_t> label;  // the byte on the edge into each node
  std::vector<std::uint32_t> ends;
  std::vector<std::uint32_t> always;  // entries with no folded term

  std::uint32_t child(std::uint32_t node, std::uint8_t byte) const {
    const auto first = label.begin() + nodes[node].first_child;
    const auto last = first + nodes[node].child_count;
    const auto found = std::lower_bound(first, last, byte);
    if (found == last || *found != byte) return NONE;
    return static_cast<std::uint32_t>(found - label.begin());
  }

  explicit Automaton(const std::vector<CompiledDictionaryEntry>& entries) {
    // Sorted by the first eight bytes packed into a number, then by the
    // whole term and the entry's place: most comparisons never leave the
    // key array, which matters once the terms outgrow the caches.
    struct Key {
      std::uint64_t prefix;
      std::uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    std::size_t bytes = 1;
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
    // The terms once more, in sorted order and side by side.
    std::string pool;
    pool.reserve(bytes);
    std::vector<std::uint32_t> offset(keys.size() + 1);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      offset[k] = static_cast<std::uint32_t>(pool.size());
      pool += entries[keys[k].index].folded_term;
    }
    offset[keys.size()] = static_cast<std::uint32_t>(pool.size());
    auto size_of = [&](std::uint32_t k) { return offset[k + 1] - offset[k]; };
    auto byte_of = [&](std::uint32_t k, std::uint32_t depth) { return static_cast<std::uint8_t>(pool[offset[k] + depth]); };

    // Each node stands for the range of sorted terms that share its path;
    // there are at most as many nodes as bytes in all the terms.
    struct Range {
      std::uint32_t lo, hi, depth;
    };
    std::vector<Range> ranges;
    ranges.reserve(bytes);
    nodes.reserve(bytes);
    label.reserve(bytes);
    ends.reserve(keys.size());
    ranges.push_back({0, static_cast<std::uint32_t>(keys.size()), 0});
    label.push_back(0);
    for (std::uint32_t node = 0; node < ranges.size(); ++node) {
      const Range range = ranges[node];
      Node& made = nodes.emplace_back();
      std::uint32_t i = range.lo;
      made.first_end = static_cast<std::uint32_t>(ends.size());
      // Terms that end here sort before the longer ones through the node,
      // and among themselves by their place.
      while (i < range.hi && size_of(i) == range.depth) ends.push_back(keys[i++].index);
      made.end_count = static_cast<std::uint32_t>(ends.size()) - made.first_end;
      made.first_child = static_cast<std::uint32_t>(ranges.size());
      while (i < range.hi) {
        const std::uint8_t byte = byte_of(i, range.depth);
        std::uint32_t j = i + 1;
        while (j < range.hi && byte_of(j, range.depth) == byte) ++j;
        ranges.push_back({i, j, range.depth + 1});
        label.push_back(byte);
        i = j;
      }
      made.child_count = static_cast<std::uint32_t>(ranges.size()) - made.first_child;
    }
    // Breadth-first order: a node's fail target is shallower, so it is done.
    for (std::uint32_t node = 0; node < nodes.size(); ++node) {
      const Node parent = nodes[node];
      for (std::uint32_t kid = parent.first_child; kid < parent.first_child + parent.child_count; ++kid) {
        std::uint32_t target = 0;
        if (node != 0) {
          std::uint32_t f = parent.fail;
          for (;;) {
            const std::uint32_t step = child(f, label[kid]);
            if (step != NONE) {
              target = step;
              break;
            }
            if (f == 0) break;
            f = nodes[f].fail;
          }
        }
        nodes[kid].fail = target;
        nodes[kid].next_output = nodes[target].end_count > 0 ? target : nodes[target].next_output;
      }
    }
  }

  void scan(std::string_view folded, std::vector<std::uint32_t>& out) const {
    std::uint32_t state = 0;
    for (const char c : folded) {
      const auto byte = static_cast<std::uint8_t>(c);
      for (;;) {
        const std::uint32_t step = child(state, byte);
        if (step != NONE) {
          state = step;
          break;
        }
        if (state == 0) break;
        state = nodes[state].fail;
      }
      for (std::uint32_t hit = nodes[state].end_count > 0 ? state : nodes[state].next_output; hit != NONE;
           hit = nodes[hit].next_output) {
        const Node& n = nodes[hit];
        out.insert(out.end(), ends.begin() + n.first_end, ends.begin() + n.first_end + n.end_count);
      }
    }
  }
};

CompiledDictionary::CompiledDictionary() : CompiledDictionary(std::vector<CompiledDictionaryEntry>{}) {}

CompiledDictionary::CompiledDictionary(std::vector<CompiledDictionaryEntry> entries)
    : entries_(std::move(entries)), automaton_(std::make_unique<const Automaton>(entries_)) {}

CompiledDictionary::CompiledDictionary(CompiledDictionary&&) noexcept = default;
CompiledDictionary& CompiledDictionary::operator=(CompiledDictionary&&) noexcept = default;
CompiledDictionary::~CompiledDictionary() = default;

void CompiledDictionary::candidates(std::string_view folded, std::vector<std::uint32_t>& out) const {
  out.clear();
  automaton_->scan(folded, out);
  out.insert(out.end(), automaton_->always.begin(), automaton_->always.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::string CompiledDictionary::apply(std::string_view text) const {
  // The patterns match without regard to case by simple case folding, so a
  // term absent from the folded text cannot match.
  if (entries_.empty()) return std::string(text);
  std::string out = text::to_valid_utf8(text);
  std::vector<std::uint32_t> pending;
  candidates(fold_case_simple(out), pending);
  for (std::size_t next = 0; next < pending.size();) {
    const std::uint32_t index = pending[next++];
    const CompiledDictionaryEntry& entry = entries_[index];
    const text::Regex* pattern = entry.pattern ? entry.pattern->get() : nullptr;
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
