/*
 * Sends one provider request with a cap on the bytes kept from its reply, and turns an error body
 * into a short text fit for messages and logs. The excerpt path cuts the body, undoes its
 * encodings, replaces whole secrets, then splits what is left into words and masks those that the
 * caller's texts or secrets contain. Masking depends on that order, since encoded or split text
 * would not match. The functions share no state between calls; everything lives in locals.
 */
#include "llm/provider_reply.h"

#include <unordered_set>
#include <utility>

#include "common/unicode.h"
#include "common/utf8_prefix.h"

namespace brindlow::llm {

namespace {

bool is_ascii_word_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Counting bytes from 0x80 up as word bytes keeps a multi-byte UTF-8 character inside one run, so
// redacted_excerpt never splits it.
bool is_word_byte(unsigned char c) { return is_ascii_word_byte(c) || c >= 0x80; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On false, `out` may already hold part of the digits, so callers use it only after true.
bool read_hex4(std::string_view text, std::size_t at, char32_t& out) {
  if (at + 4 > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int v = hex_value(text[at + i]);
    if (v < 0) return false;
    out = (out << 4) | static_cast<char32_t>(v);
  }
  return true;
}

// JSON escapes decoded where they parse; anything else is kept as it came.
// A body that echoes the request carries its text escaped ("\u00e9t\u00e9"),
// which would otherwise slip past the word comparison.
std::string decode_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    const char kind = text[i + 1];
    switch (kind) {
      case 'n': case 'r': case 't': case 'b': case 'f':
        // A blank keeps the words on both sides apart; otherwise the "n" of an escaped newline
        // would stick to the next word and hide it from the comparison.
        out.push_back(' ');
        ++i;
        continue;
      case '"': case '\\': case '/':
        out.push_back(kind);
        ++i;
        continue;
      case 'u': {
        char32_t unit = 0;
        // This leaves only the switch, so the backslash is pushed below and the "u" and what
        // follows are read as plain text.
        if (!read_hex4(text, i + 2, unit)) break;
        std::size_t used = 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          char32_t low = 0;
          if (i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' && read_hex4(text, i + 8, low) &&
              low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            used = 12;
          } else {
            // `used` stays 6 here, so whatever follows the lone high surrogate is still decoded on
            // its own.
            unit = unicode::REPLACEMENT_CHARACTER;
          }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          unit = unicode::REPLACEMENT_CHARACTER;
        }
        unicode::append_utf8(out, unit);
        i += used - 1;
        continue;
      }
      default:
        break;
    }
    out.push_back(c);
  }
  return out;
}

// Percent escapes ("hello%20world", "%C3%A9") and character references
// ("&amp;", "&#233;", "&#xE9;") decoded where they parse: a server that
// echoes a request URL-encoded or as HTML glues the words to the escapes,
// and "20world" would never match "world".
std::string decode_web_escapes(std::string_view text) {
  static constexpr std::pair<std::string_view, char> NAMED[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Bytes are emitted singly: "%C3%A9" becomes the two bytes of one character only once both
        // escapes have been read.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    if (c == '&') {
      const std::string_view rest = text.substr(i + 1);
      bool named = false;
      for (const auto& [name, value] : NAMED) {
        // The names include their semicolon, so "&amp" without one stays as it came, and adding
        // the name's length lands on the semicolon, which the loop then steps over.
        if (rest.starts_with(name)) {
          out.push_back(value);
          i += name.size();
          named = true;
          break;
        }
      }
      if (named) continue;
      if (rest.starts_with('#')) {
        const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        std::size_t at = hex ? 2 : 1;
        char32_t value = 0;
        const std::size_t digits_start = at;
        // Eight digits at most keep `value` within 32 bits even in hexadecimal. A ninth digit
        // stands where the semicolon is required, so such a reference is left undecoded.
        while (at < rest.size() && at - digits_start < 8) {
          const int digit = hex ? hex_value(rest[at]) : (rest[at] >= '0' && rest[at] <= '9' ? rest[at] - '0' : -1);
          if (digit < 0) break;
          value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
          ++at;
        }
        if (at > digits_start && at < rest.size() && rest[at] == ';') {
          const bool scalar = value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
          unicode::append_utf8(out, scalar ? value : unicode::REPLACEMENT_CHARACTER);
          i += at + 1;
          continue;
        }
      }
    }
    out.push_back(c);
  }
  return out;
}

// Layers of encoding peeled until none is left ("%2520" is "%20" encoded
// once more); a few rounds cover every echo seen in practice.
constexpr int MAX_DECODING_ROUNDS = 4;

std::string decoded_body(std::string_view body) {
  std::string decoded = decode_escapes(body);
  for (int round = 0; round < MAX_DECODING_ROUNDS; ++round) {
    std::string next = decode_web_escapes(decoded);
    if (next == decoded) break;
    // Web decoding can uncover JSON escapes, so they are decoded again before the next round.
    decoded = decode_escapes(next);
  }
  return decoded;
}

void add_words(std::unordered_set<std::string>& words, std::string_view source, std::size_t min_bytes) {
  // The set holds lower-case words only; redacted_excerpt lowers each word in the same way before
  // its lookup.
  const std::string lowered = unicode::ascii_lower(source);
  std::size_t i = 0;
  while (i < lowered.size()) {
    if (!is_ascii_word_byte(static_cast<unsigned char>(lowered[i]))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < lowered.size() && is_ascii_word_byte(static_cast<unsigned char>(lowered[i]))) ++i;
    if (i - start >= min_bytes) words.insert(lowered.substr(start, i - start));
  }
}

std::unordered_set<std::string> words_of(const Redaction& redaction) {
  std::unordered_set<std::string> words;
  for (std::string_view source : redaction.texts) add_words(words, source, 1);
  // Short runs of a secret are left out, as they would mask ordinary words of the message; the
  // complete secret is replaced separately by without_secrets.
  for (std::string_view secret : redaction.secrets) add_words(words, secret, SECRET_RUN_MIN_BYTES);
  return words;
}

}  // namespace

// Every occurrence of a secret replaced, before the text is cut into words
// (a key's separators would otherwise leave its short pieces standing).
std::string without_secrets(std::string text, const std::vector<std::string_view>& secrets) {
  for (std::string_view secret : secrets) {
    // An empty secret would match at every position, and the replacing loop would never end.
    if (secret.empty()) continue;
    const std::string_view masked = MASKED_WORD;
    // The search resumes behind the inserted mask, so a secret that happens to occur within
    // MASKED_WORD is not replaced again and again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + masked.size())) {
      text.replace(at, secret.size(), masked);
    }
  }
  return text;
}


Result<ProviderReply> send_bounded(const http::Request& request, std::size_t max_body_bytes) {
  ProviderReply reply;
  bool too_large = false;
  http::StreamHandlers handlers;
  handlers.on_head = [&](const http::Response& head) {
    // on_chunk chooses between the two size limits by this status, so it has to be set before the
    // body arrives.
    reply.status = head.status;
    reply.headers = head.headers;
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    if (!reply.success()) {
      // The start of an error body says what went wrong; the rest is not
      // read at all.
      const std::size_t room = ERROR_BODY_MAX_BYTES - reply.body.size();
      reply.body.append(chunk.substr(0, room));
      return reply.body.size() < ERROR_BODY_MAX_BYTES;
    }
    // Checked before appending, so the body never exceeds the limit: with a limit of 10 and 8
    // bytes held, a chunk of 2 fits and one of 3 is refused whole.
    if (reply.body.size() + chunk.size() > max_body_bytes) {
      too_large = true;
      return false;
    }
    reply.body.append(chunk);
    return true;
  };
  auto streamed = http::send_streaming(request, handlers);
  if (streamed.is_err()) {
    // A failure while an error body arrives still leaves the status.
    if (reply.status != 0 && !reply.success()) {
      // Replaces any part of the body already received.
      reply.body = "Failed to read error response";
      return reply;
    }
    // A success body that breaks off ends here too, so a partial one is never returned as a reply.
    return std::move(streamed).take_error();
  }
  if (too_large) return err("response body exceeds the " + std::to_string(max_body_bytes) + " byte limit");
  reply.status = streamed->head.status;
  reply.headers = std::move(streamed->head.headers);
  return reply;
}

std::string redacted_excerpt(std::string_view body, const Redaction& redaction) {
  const std::unordered_set<std::string> masked = words_of(redaction);
  const std::string decoded = without_secrets(decoded_body(unicode::utf8_prefix(body, ERROR_BODY_MAX_BYTES)), redaction.secrets);
  std::string out;
  bool pending_blank = false;
  auto put = [&](std::string_view piece) {
    // The blank is written only ahead of a following piece, which folds runs of white space into
    // one and drops them at both ends.
    if (pending_blank && !out.empty()) out.push_back(' ');
    pending_blank = false;
    out.append(piece);
  };
  std::size_t i = 0;
  while (i < decoded.size()) {
    const auto c = static_cast<unsigned char>(decoded[i]);
    if (c <= 0x20 || c == 0x7F) {
      pending_blank = true;
      ++i;
      continue;
    }
    if (!is_word_byte(c)) {
      // A byte that is neither blank nor word is ASCII here, hence a whole character.
      put(std::string_view(&decoded[i], 1));
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool non_ascii = false;
    while (i < decoded.size() && is_word_byte(static_cast<unsigned char>(decoded[i]))) {
      non_ascii = non_ascii || static_cast<unsigned char>(decoded[i]) >= 0x80;
      ++i;
    }
    const std::string_view word(decoded.data() + start, i - start);
    // Non-ASCII words are masked without a lookup, because add_words splits at such bytes: "café"
    // is stored as "caf" and would not be found.
    if (non_ascii || masked.count(unicode::ascii_lower(word)) != 0) {
      put(MASKED_WORD);
    } else {
      put(word);
    }
  }
  if (out.size() <= ERROR_EXCERPT_MAX_BYTES) return out;
  std::string cut(unicode::utf8_prefix(out, ERROR_EXCERPT_MAX_BYTES));
  // The ellipsis comes on top of the limit, so a cut excerpt can be three bytes longer than
  // ERROR_EXCERPT_MAX_BYTES.
  cut.append("\xE2\x80\xA6");
  return cut;
}

}  // namespace brindlow::llm
