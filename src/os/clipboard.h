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
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

struct ClipboardImage {
  std::uint32_t width = 0;   // pixels
  std::uint32_t height = 0;  // pixels
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top first
  bool operator==(const ClipboardImage&) const = default;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual Result<std::string> read_text() = 0;
  virtual Result<ClipboardImage> read_image() = 0;
  virtual Result<void> write_text(std::string_view text) = 0;
  // One write: the HTML document for rich-text readers, `alt_text` for
  // plain-text readers.
  virtual Result<void> write_html(std::string_view html, std::string_view alt_text) = 0;
  virtual Result<void> write_image(const ClipboardImage& image) = 0;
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
