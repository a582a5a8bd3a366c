#pragma once
// The system clipboard: plain text, HTML with a plain-text alternative, and
// RGBA images.
//
// Reads fail when the clipboard holds nothing of the asked kind (an empty
// clipboard, or only another kind); the messages are the implementation's.
// A text write replaces every flavour the clipboard held.
//
// Thread-safety: every member may be called from any thread. The desktop
// implementation does its work on the main thread (it posts there and waits
// when called elsewhere), so a caller must not block the main thread while
// it waits for a clipboard call made on another thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

struct ClipboardImage {
  std::uint32_t width = 0;   // pixels
  std::uint32_t height = 0;  // pixels
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top first
  bool operator==(const ClipboardImage&) const = default;
};

// What the clipboard held when it was read for putting back later.
struct ClipboardContent {
  enum class Kind { Nothing, Text, Image };
  Kind kind = Kind::Nothing;
  std::string text;      // Kind::Text
  ClipboardImage image;  // Kind::Image
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The text, else the image, else Nothing, read within `limit` in all. An
  // owner that does not answer in time (a hung program still holding the
  // selection) is an error and costs `limit` once, not a wait per kind.
  // The default reads the text, then the image, for clipboards that answer
  // at once.
  virtual Result<ClipboardContent> read_content(std::chrono::milliseconds limit) {
    (void)limit;
    ClipboardContent content;
    if (auto text = read_text(); text.is_ok()) {
      content.kind = ClipboardContent::Kind::Text;
      content.text = std::move(text).value();
    } else if (auto image = read_image(); image.is_ok()) {
      content.kind = ClipboardContent::Kind::Image;
      content.image = std::move(image).value();
    }
    return content;
  }
  // A count that moves whenever the clipboard gets new content, from any
  // program this one included, as far as this process has been told so far;
  // nullopt when the implementation cannot tell. Content read while the
  // count stood still is still what the clipboard holds as long as it
  // stands; with nullopt, what was read earlier must be read again. The
  // default cannot tell.
  virtual std::optional<std::uint64_t> content_generation() { return std::nullopt; }
  virtual Result<std::string> read_text() = 0;
  virtual Result<ClipboardImage> read_image() = 0;
  virtual Result<void> write_text(std::string_view text) = 0;
  // One write: the HTML document for rich-text readers, `alt_text` for
  // plain-text readers.
  virtual Result<void> write_html(std::string_view html, std::string_view alt_text) = 0;
  virtual Result<void> write_image(const ClipboardImage& image) = 0;
  // The text as the clipboard and, where the desktop has one, the primary
  // selection, in one write: X terminals paste the primary selection on
  // Shift+Insert, other programs the clipboard. A read of either counts for
  // `wait_until_read`. The default has no primary selection.
  virtual Result<void> write_text_and_primary(std::string_view text) { return write_text(text); }
  // Waits at most `limit` until another reader has asked for the content of
  // the last text or HTML write; true once it has. A paste's target reads
  // the clipboard at its own pace after the key combination, so whatever
  // must come after the text (the submit key, the restore) waits for this.
  // A clipboard that serves its readers at once has nothing to wait for.
  virtual bool wait_until_read(std::chrono::milliseconds limit) {
    (void)limit;
    return true;
  }
};

// The desktop clipboard (GTK's CLIPBOARD selection). GTK must have been
// initialised and its default main context must be run by the main thread.
std::shared_ptr<Clipboard> make_system_clipboard();

}  // namespace brindlow::os
