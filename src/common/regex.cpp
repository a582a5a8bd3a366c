#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/regex.h"

#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::unicode {

struct Regex::Code {
  pcre2_code* code = nullptr;
  std::string pattern;  // a copy: the Regex's own moves with it
  // An engine error is reported once per pattern: the rules run on every
  // dictation, and one line is enough to find the pattern that needs work.
  mutable std::atomic<bool> error_reported{false};
  ~Code() { pcre2_code_free(code); }
};

namespace {

const logging::Logger LOG("brindlow_app_lib::text::regex");

struct MatchDataDeleter {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Subjects are repaired once per call so that every pcre2_match can skip its
// own UTF check (which is linear in the subject and would otherwise run once
// per match in a replacement loop).
class ValidSubject {
 public:
  explicit ValidSubject(std::string_view subject) {
    if (is_valid_utf8(subject)) {
      view_ = subject;
    } else {
      storage_ = to_valid_utf8(subject);
      view_ = storage_;
    }
  }
  std::string_view view() const { return view_; }
  bool repaired() const { return !storage_.empty(); }

 private:
  std::string storage_;
  std::string_view view_;
};

std::size_t next_char_end(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return pos + 1;
  next_scalar(s, pos);
  return pos;
}

}  // namespace

std::optional<std::string_view> Match::group(std::size_t index) const {
  if (index >= spans_.size() || spans_[index].first == UNSET) return std::nullopt;
  return subject_.substr(spans_[index].first, spans_[index].second - spans_[index].first);
}

std::string_view Match::group_or_empty(std::size_t index) const {
  return group(index).value_or(std::string_view{});
}

Result<Regex> Regex::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error_code,
                                   &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    return err("invalid pattern at offset " + std::to_string(error_offset) + ": " +
               reinterpret_cast<const char*>(buffer));
  }
  // JIT makes the clean-up passes several times faster; when it is not
  // available the interpreter gives the same results.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto holder = std::make_unique<Code>();
  holder->code = code;
  return Regex(std::string(pattern), std::move(holder));
}

Regex::Regex(std::string pattern, std::unique_ptr<Code> code)
    : pattern_(std::move(pattern)), code_(std::move(code)) {
  code_->pattern = pattern_;
}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::size_t Regex::group_count() const {
  uint32_t n = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

namespace {

int run_match(const pcre2_code* code, pcre2_match_data* md, std::string_view subject, std::size_t start,
              uint32_t options) {
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                     PCRE2_NO_UTF_CHECK | options, md, nullptr);
}

}  // namespace

// Runs one search of valid `subject` from `start`; fills `spans` on success.
// The JIT's fixed machine stack runs out on long repetitions (a run of a
// thousand "!" at the end of a text); the interpreter keeps its backtracking
// state on the heap and finds the same match, so such a search is simply
// done again without the JIT. Any other engine error (a match or memory
// limit) is logged, once per pattern, and counts as no match: the text is
// then kept as it is.
bool Regex::search(std::string_view subject, std::size_t start, void* match_data,
                   std::vector<std::pair<std::size_t, std::size_t>>& spans) const {
  auto* md = static_cast<pcre2_match_data*>(match_data);
  int rc = run_match(code_->code, md, subject, start, 0);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run_match(code_->code, md, subject, start, PCRE2_NO_JIT);
  if (rc < 0) {
    if (rc != PCRE2_ERROR_NOMATCH && !code_->error_reported.exchange(true, std::memory_order_acq_rel)) {
      PCRE2_UCHAR buffer[256];
      pcre2_get_error_message(rc, buffer, sizeof buffer);
      // Neither the subject (dictated text) nor the pattern (a dictionary
      // term is built from the person's own words) goes to the log: their
      // sizes and the pattern's shape are enough to tell the cases apart.
      uint32_t groups = 0;
      pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
      LOG.warn("a pattern of {} bytes with {} groups (not logged, it may hold the user's words) failed on a "
               "text of {} bytes, which is kept unchanged: {}",
               code_->pattern.size(), groups, subject.size(), reinterpret_cast<const char*>(buffer));
    }
    return false;
  }
  const uint32_t pairs = pcre2_get_ovector_count(md);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  spans.clear();
  for (uint32_t i = 0; i < pairs; ++i) {
    if (ov[2 * i] == PCRE2_UNSET) {
      spans.emplace_back(static_cast<std::size_t>(-1), static_cast<std::size_t>(-1));
    } else {
      spans.emplace_back(ov[2 * i], ov[2 * i + 1]);
    }
  }
  return true;
}

bool Regex::is_match(std::string_view subject) const { return find(subject).has_value(); }

std::optional<Match> Regex::find(std::string_view subject, std::size_t start) const {
  Match m;
  if (is_valid_utf8(subject)) {
    m.subject_ = subject;
  } else {
    m.storage_ = std::make_shared<const std::string>(to_valid_utf8(subject));
    m.subject_ = *m.storage_;
  }
  if (start > m.subject_.size()) return std::nullopt;
  MatchData md(pcre2_match_data_create_from_pattern(code_->code, nullptr));
  if (!search(m.subject_, start, md.get(), m.spans_)) return std::nullopt;
  return m;
}

std::vector<Match> Regex::find_all(std::string_view raw) const {
  std::vector<Match> all;
  std::shared_ptr<const std::string> storage;
  std::string_view subject = raw;
  if (!is_valid_utf8(raw)) {
    storage = std::make_shared<const std::string>(to_valid_utf8(raw));
    subject = *storage;
  }
  MatchData md(pcre2_match_data_create_from_pattern(code_->code, nullptr));
  std::size_t pos = 0;
  while (pos <= subject.size()) {
    Match m;
    m.subject_ = subject;
    m.storage_ = storage;
    if (!search(subject, pos, md.get(), m.spans_)) break;
    pos = m.end() > m.start() ? m.end() : next_char_end(subject, m.end());
    all.push_back(std::move(m));
  }
  return all;
}

bool Regex::replace_impl(std::string_view raw, std::size_t limit,
                         const std::function<void(const Match&, std::string&)>& emit, std::string& result) const {
  const ValidSubject valid(raw);
  const std::string_view subject = valid.view();
  MatchData md(pcre2_match_data_create_from_pattern(code_->code, nullptr));
  std::string out;
  std::size_t copied = 0;  // subject bytes already in `out`
  std::size_t pos = 0;     // where the next search starts
  std::size_t done = 0;
  Match m;
  m.subject_ = subject;
  while (done < limit && pos <= subject.size() &&
         search(subject, pos, md.get(), m.spans_)) {
    if (out.empty()) out.reserve(subject.size() + 16);
    out.append(subject.substr(copied, m.start() - copied));
    emit(m, out);
    copied = m.end();
    ++done;
    if (m.end() > m.start()) {
      pos = m.end();
    } else {
      // Step over one whole character, copying it, so an empty match can
      // neither loop nor split a multi-byte character.
      const std::size_t next = next_char_end(subject, m.end());
      if (next > subject.size()) break;
      out.append(subject.substr(copied, next - copied));
      copied = next;
      pos = next;
    }
  }
  if (done == 0) {
    if (!valid.repaired()) return false;
    result.assign(subject);
    return true;
  }
  out.append(subject.substr(copied));
  result = std::move(out);
  return true;
}

std::string Regex::replace_copy(std::string_view subject, std::size_t limit,
                                const std::function<void(const Match&, std::string&)>& emit) const {
  std::string out;
  if (!replace_impl(subject, limit, emit, out)) return std::string(subject);
  return out;
}

void Regex::replace_all_in_place(std::string& text, std::string_view templ) const {
  std::string out;
  if (replace_impl(text, static_cast<std::size_t>(-1),
                   [&](const Match& m, std::string& o) { expand_template(templ, m, o); }, out))
    text = std::move(out);
}

std::string Regex::replace_all(std::string_view subject, std::string_view templ) const {
  return replace_copy(subject, static_cast<std::size_t>(-1),
                      [&](const Match& m, std::string& out) { expand_template(templ, m, out); });
}

std::string Regex::replace_first(std::string_view subject, std::string_view templ) const {
  return replace_copy(subject, 1,
                      [&](const Match& m, std::string& out) { expand_template(templ, m, out); });
}

std::string Regex::replace_all_literal(std::string_view subject, std::string_view literal) const {
  return replace_copy(subject, static_cast<std::size_t>(-1),
                      [&](const Match&, std::string& out) { out.append(literal); });
}

std::string Regex::replace_all_with(std::string_view subject,
                                    const std::function<std::string(const Match&)>& compute) const {
  return replace_copy(subject, static_cast<std::size_t>(-1),
                      [&](const Match& m, std::string& out) { out.append(compute(m)); });
}

void expand_template(std::string_view templ, const Match& match, std::string& out) {
  std::size_t i = 0;
  while (i < templ.size()) {
    const char ch = templ[i];
    if (ch != '$' || i + 1 >= templ.size()) {
      out.push_back(ch);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool braced = templ[j] == '{';
    if (braced) ++j;
    const std::size_t digits_start = j;
    std::size_t index = 0;
    bool overflow = false;
    while (j < templ.size() && templ[j] >= '0' && templ[j] <= '9') {
      if (index > 100000) overflow = true;
      index = index * 10 + static_cast<std::size_t>(templ[j] - '0');
      ++j;
    }
    const bool has_digits = j > digits_start;
    if (!has_digits || (braced && (j >= templ.size() || templ[j] != '}'))) {
      out.push_back(ch);
      ++i;
      continue;
    }
    if (braced) ++j;
    if (!overflow) out.append(match.group_or_empty(index));
    i = j;
  }
}

std::string escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  for (const char ch : literal) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x80 || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '_';
    if (ch == '\0') {
      out += "\\x{0}";
      continue;
    }
    // Any ASCII non-alphanumeric may be escaped in PCRE2 and then stands for
    // itself, white space included.
    if (!plain) out.push_back('\\');
    out.push_back(ch);
  }
  return out;
}

const Regex& LazyRegex::get() const {
  if (const Regex* ready = compiled_.load(std::memory_order_acquire)) return *ready;
  std::call_once(once_, [this] {
    auto compiled = Regex::compile(pattern_);
    if (compiled.is_err()) {
      std::fprintf(stderr, "%s:%u: pattern %s does not compile: %s\n", where_.file_name(),
                   static_cast<unsigned>(where_.line()), pattern_, compiled.error().c_str());
      std::abort();
    }
    // Deliberately never freed: statics are shared until the process ends.
    const Regex* regex = new Regex(std::move(compiled).value());
    compile_count_.fetch_add(1, std::memory_order_acq_rel);
    compiled_.store(regex, std::memory_order_release);
  });
  return *compiled_.load(std::memory_order_acquire);
}

}  // namespace brindlow::unicode
