#pragma once
// What stands before the caret in the focused text field, where the
// program holding it says (a GTK field, or any program that answers the
// desktop's accessibility service): a dictation into an emptied field then
// starts without a space, and one after a sentence gets one. A terminal's
// line is not known.
//
// Thread-safety: `text_before_caret` may be called from any thread; each
// call is bounded in time.

#include <memory>
#include <optional>
#include <string>

namespace brindlow::os {

class CaretTextSource {
 public:
  virtual ~CaretTextSource() = default;
  // The last few characters before the caret of the focused editable text
  // in the active window ("" for an empty field); nothing when no program
  // says.
  virtual std::optional<std::string> text_before_caret() = 0;
};

// The desktop's accessibility bus, reached on first use; a source that
// answers nothing when there is none.
std::shared_ptr<CaretTextSource> make_system_caret_text_source();

}  // namespace brindlow::os
