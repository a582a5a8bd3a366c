/*
 * Holds one clipboard content in memory, with a kind that decides which reads succeed. Each
 * read_text, read_image and write first passes check(), which runs the test's hook and may answer
 * a planned failure; only then is the content touched. Successful writes are logged, and every
 * change of content raises the generation number. The set_ members and clear() change the content
 * directly, past the hook, the failures and the log, like a change from outside the code under
 * test.
 */
#include "os/fake/memory_clipboard.h"

namespace brindlow::os {

Result<void> MemoryClipboard::check(Op op) {
  std::function<void(Op)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  // Runs without the mutex, so the hook may call members such as set_text() or fail(); what it
  // changes already counts for the operation that called it.
  if (hook) hook(op);
  std::lock_guard lock(mutex_);
  auto found = failures_.find(op);
  if (found == failures_.end()) return ok();
  std::string message = found->second.message;
  // A count that reaches 0 here removes the failure; one that was 0 from the start is never
  // decremented and lasts.
  if (found->second.remaining > 0 && --found->second.remaining == 0) failures_.erase(found);
  return err(std::move(message));
}

Result<std::string> MemoryClipboard::read_text() {
  // Must finish before the lock below, since check() takes the same mutex, which is not recursive.
  BRINDLOW_TRY(check(Op::ReadText));
  std::lock_guard lock(mutex_);
  // HTML content also answers with its alternative text; images, other content and an empty
  // clipboard fail.
  if (kind_ != Kind::Text && kind_ != Kind::Html) return err("The clipboard contents were not available in the requested format or the clipboard is empty.");
  return text_;
}

Result<ClipboardImage> MemoryClipboard::read_image() {
  BRINDLOW_TRY(check(Op::ReadImage));
  std::lock_guard lock(mutex_);
  if (kind_ != Kind::Image) return err("The clipboard contents were not available in the requested format or the clipboard is empty.");
  return image_;
}

Result<void> MemoryClipboard::write_text(std::string_view text) {
  BRINDLOW_TRY(check(Op::WriteText));
  std::lock_guard lock(mutex_);
  // Rises even when the same text is written again; a write that failed in check() leaves it
  // unchanged.
  ++generation_;
  // The kind alone makes read_image() fail from here on; image_ keeps the last picture, and
  // image() still returns it.
  kind_ = Kind::Text;
  text_ = std::string(text);
  html_.clear();
  writes_.push_back("text:" + text_);
  return ok();
}

Result<void> MemoryClipboard::write_text_and_primary(std::string_view text) {
  // Shares its Op with write_text, so a failure planned for WriteText hits both.
  BRINDLOW_TRY(check(Op::WriteText));
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Text;
  text_ = std::string(text);
  // The only place that changes the primary text; other writes and clear() leave it as it was.
  primary_ = text_;
  html_.clear();
  writes_.push_back("text+primary:" + text_);
  return ok();
}

bool MemoryClipboard::wait_until_read(std::chrono::milliseconds) {
  std::lock_guard lock(mutex_);
  // Answers at once with the preset value; the time limit is ignored.
  return taken_by_target_;
}

void MemoryClipboard::set_taken_by_target(bool taken) {
  std::lock_guard lock(mutex_);
  taken_by_target_ = taken;
}

std::string MemoryClipboard::primary() const {
  std::lock_guard lock(mutex_);
  return primary_;
}

Result<void> MemoryClipboard::write_html(std::string_view html, std::string_view alt_text) {
  BRINDLOW_TRY(check(Op::WriteHtml));
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Html;
  html_ = std::string(html);
  // Kept as the text, so read_text() works on HTML content.
  text_ = std::string(alt_text);
  writes_.push_back("html:" + html_ + "|" + text_);
  return ok();
}

Result<void> MemoryClipboard::write_image(const ClipboardImage& image) {
  BRINDLOW_TRY(check(Op::WriteImage));
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Image;
  image_ = image;
  text_.clear();
  html_.clear();
  // An image 2 wide and 3 high is logged as "image:2x3".
  writes_.push_back("image:" + std::to_string(image.width) + "x" + std::to_string(image.height));
  return ok();
}

void MemoryClipboard::set_text(std::string text) {
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Text;
  text_ = std::move(text);
  html_.clear();
}

void MemoryClipboard::set_image(ClipboardImage image) {
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Image;
  image_ = std::move(image);
  text_.clear();
}

void MemoryClipboard::set_other() {
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Other;
  text_.clear();
  html_.clear();
}

void MemoryClipboard::clear() {
  std::lock_guard lock(mutex_);
  ++generation_;
  kind_ = Kind::Empty;
  text_.clear();
  html_.clear();
}

MemoryClipboard::Kind MemoryClipboard::kind() const {
  std::lock_guard lock(mutex_);
  return kind_;
}

std::string MemoryClipboard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::string MemoryClipboard::html() const {
  std::lock_guard lock(mutex_);
  return html_;
}

ClipboardImage MemoryClipboard::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

std::vector<std::string> MemoryClipboard::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void MemoryClipboard::fail(Op op, const std::string& message, std::size_t times) {
  std::lock_guard lock(mutex_);
  // Replaces any failure planned for this operation, and its count starts afresh.
  failures_[op] = Failure{message, times};
}

std::optional<std::uint64_t> MemoryClipboard::content_generation() {
  std::lock_guard lock(mutex_);
  // Counting goes on while tracking is off, so switching it back on shows the changes made
  // meanwhile.
  if (!tracks_changes_) return std::nullopt;
  return generation_;
}

void MemoryClipboard::track_changes(bool tracked) {
  std::lock_guard lock(mutex_);
  tracks_changes_ = tracked;
}

std::size_t MemoryClipboard::content_reads() const {
  std::lock_guard lock(mutex_);
  return content_reads_;
}

Result<ClipboardContent> MemoryClipboard::read_content(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    // Counts the request even if the read then fails. The lock ends before the base class runs,
    // because the overrides here take the same mutex.
    ++content_reads_;
  }
  return Clipboard::read_content(limit);
}

void MemoryClipboard::on_operation(std::function<void(Op)> hook) {
  std::lock_guard lock(mutex_);
  // An empty function removes the hook; an operation that has already copied the old one still
  // calls it.
  hook_ = std::move(hook);
}

}  // namespace brindlow::os
