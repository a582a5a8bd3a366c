#pragma once
// A clipboard held in memory, for tests: it really stores what is written
// (text, HTML with its plain alternative, an image, or something of another
// kind that reads as neither), records every write, and fails any operation
// a test names.
//
// Thread-safety: every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/clipboard.h"

namespace brindlow::os {

class MemoryClipboard final : public Clipboard {
 public:
  enum class Kind { Empty, Text, Html, Image, Other };
  enum class Op { ReadText, ReadImage, WriteText, WriteHtml, WriteImage };

  Result<ClipboardContent> read_content(std::chrono::milliseconds limit) override;
  // Moves at every change of the content, once `track_changes` is on;
  // nullopt before, as for a clipboard that cannot tell.
  std::optional<std::uint64_t> content_generation() override;
  Result<std::string> read_text() override;
  Result<ClipboardImage> read_image() override;
  Result<void> write_text(std::string_view text) override;
  Result<void> write_html(std::string_view html, std::string_view alt_text) override;
  Result<void> write_image(const ClipboardImage& image) override;
  Result<void> write_text_and_primary(std::string_view text) override;
  // As the target set by `set_taken_by_target` behaves: at once.
  bool wait_until_read(std::chrono::milliseconds limit) override;

  // --- Test controls --------------------------------------------------------
  // What another program would put there, without a write being recorded.
  void set_text(std::string text);
  void set_image(ClipboardImage image);
  void set_other();  // a kind that is neither text nor image
  void clear();

  // Whether the paste's target reads what was written (true at first); a
  // window that never takes the text makes `wait_until_read` false.
  void set_taken_by_target(bool taken);

  void track_changes(bool tracked);
  // How often the content was read for putting back (read_content).
  std::size_t content_reads() const;

  Kind kind() const;
  std::string primary() const;  // the primary selection's text
  std::string text() const;   // the text, or the HTML's plain alternative
  std::string html() const;   // empty unless kind() is Html
  ClipboardImage image() const;

  // "text:<t>", "text+primary:<t>", "html:<doc>|<alt>", "image:WxH", in
  // order.
  std::vector<std::string> writes() const;
  // `op` fails with `message`; `times` 0 means every time.
  void fail(Op op, const std::string& message, std::size_t times = 0);
  // Runs inside every operation before it takes effect (a test's
  // rendezvous with a thread it runs).
  void on_operation(std::function<void(Op)> hook);

 private:
  Result<void> check(Op op);

  mutable std::mutex mutex_;
  Kind kind_ = Kind::Empty;
  std::string text_;
  std::string html_;
  std::string primary_;
  bool taken_by_target_ = true;
  bool tracks_changes_ = false;
  std::uint64_t generation_ = 0;
  std::size_t content_reads_ = 0;
  ClipboardImage image_;
  std::vector<std::string> writes_;
  struct Failure {
    std::string message;
    std::size_t remaining = 0;
  };
  std::map<Op, Failure> failures_;
  std::function<void(Op)> hook_;
};

}  // namespace brindlow::os
