// Paste into a real GTK entry under the test display, through the XTest key
// synthesis and the GTK clipboard, with xclip as the outside reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include "gtk_entry_window.h"
#include "insertion_fixture.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "platform/clipboard.h"
#include "support/subprocess.h"

namespace brindlow::platform {
namespace {

using settings::PasteMethod;

std::string xclip_read(const std::string& target = "UTF8_STRING") {
  auto r = testing::run_process({"/usr/bin/xclip", "-selection", "clipboard", "-t", target, "-o"}, {.env = {}, .timeout_seconds = 10});
  return r.exit_code == 0 ? r.out : "<xclip failed: " + r.err + ">";
}

void xclip_write(const std::string& text) {
  // xclip stays in the background to serve the selection; its streams go
  // to /dev/null so the run returns at once.
  testing::run_process({"/bin/sh", "-c", "printf %s \"$1\" | xclip -selection clipboard -i >/dev/null 2>&1", "sh", text});
}

class DesktopPaste : public ::testing::Test {
 protected:
  testing::GtkEntryWindow window;
  testing::InsertionFixture fx;

  void SetUp() override {
    if (!window.start()) GTEST_SKIP() << "no X display (run under scripts/test-env)";
    if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    ASSERT_TRUE(window.focus()) << "the entry window never became active";
    fx.shell->set_main_thread(window.thread_id());
    fx.facilities->clipboard = os::make_system_clipboard();
    fx.facilities->key_synth_factory = os::make_system_key_synth_factory(Clock::real());
    fx.facilities->clock = Clock::real();
  }

  Result<void> paste_on_main(std::string text) {
    return window.call([&] { return clipboard::paste(text, fx.app); });
  }
};

TEST_F(DesktopPaste, CtrlVLandsInTheEntryAndTheClipboardComesBack) {
  fx.settings.paste_method = PasteMethod::CtrlV;
  xclip_write("original clip");
  ASSERT_EQ(xclip_read(), "original clip");
  auto pasted = paste_on_main("Hello from Brindlow");
  ASSERT_TRUE(pasted.is_ok()) << pasted.error();
  EXPECT_EQ(window.wait_for_text("Hello from Brindlow"), "Hello from Brindlow");
  EXPECT_EQ(xclip_read(), "Hello from Brindlow");
  ASSERT_EQ(fx.pending_restores(), 1u);
  fx.run_restore();  // from this thread, as the restore thread would
  EXPECT_EQ(xclip_read(), "original clip");
}

TEST_F(DesktopPaste, EmailPasteOffersHtmlAndPlainText) {
  fx.settings.paste_method = PasteMethod::CtrlV;
  fx.set_category(AppContextCategory::Email);
  xclip_write("before");
  const std::string text = "a<b & c\nd";
  ASSERT_TRUE(paste_on_main(text).is_ok());
  const std::string html = xclip_read("text/html");
  EXPECT_NE(html.find("<span>a&lt;b &amp; c<br>d</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=utf-8"), std::string::npos) << html;
  EXPECT_EQ(xclip_read("UTF8_STRING"), text);
  fx.run_restore();
  EXPECT_EQ(xclip_read(), "before");
}

TEST_F(DesktopPaste, DirectTypesCharactersOutsideTheKeymap) {
  fx.settings.paste_method = PasteMethod::Direct;
  window.clear();
  const std::string text = "Typed: Hé € ok?";
  // Typing needs no main thread; from here the entry's loop reads the keys
  // while they arrive, as another application would.
  auto typed = clipboard::paste(text, fx.app);
  ASSERT_TRUE(typed.is_ok()) << typed.error();
  EXPECT_EQ(window.wait_for_text(text), text);
}

TEST_F(DesktopPaste, ImagesRoundTripThroughTheClipboard) {
  auto clip = fx.facilities->clipboard;
  const os::ClipboardImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}};
  ASSERT_TRUE(clip->write_image(image).is_ok());
  auto read = clip->read_image();
  ASSERT_TRUE(read.is_ok()) << read.error();
  EXPECT_EQ(read.value(), image);
  auto saved = clipboard::save_clipboard_content(*clip);
  EXPECT_EQ(saved.kind, SavedClipboardContent::Kind::Image);
}

}  // namespace
}  // namespace brindlow::platform
