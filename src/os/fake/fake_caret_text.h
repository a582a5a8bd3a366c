#pragma once
// What a test says stands before the caret (nothing: not known).

#include <cstddef>
#include <mutex>

#include "os/caret_text.h"

namespace brindlow::os {

class FakeCaretText final : public CaretTextSource {
 public:
  std::optional<std::string> text_before_caret() override {
    std::lock_guard lock(mutex_);
    ++reads_;
    return text_;
  }
  // How often the text was asked for.
  std::size_t reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  void set(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
  std::size_t reads_ = 0;
};

}  // namespace brindlow::os
