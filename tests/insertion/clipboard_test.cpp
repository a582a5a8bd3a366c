/*
 * Checks how dictated text gets into the focused window: paste() settles the text's final form,
 * puts it on the clipboard or types it, sends the keys and queues a task that puts the earlier
 * clipboard content back. The rig replaces clipboard, keyboard and clock with fakes, and
 * run_restore() carries out the next queued restore. Clipboard content and the text before the
 * caret may also be read ahead of a paste, on real threads, so those tests poll with a real
 * deadline. State kept between pastes, such as the saved clipboard and a window's last dictation,
 * is tested with several calls in a row.
 */
#include "insertion/clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>

#include "insertion_fixture.h"
#include "os/fake/fake_caret_text.h"
#include "os/fake/fake_focused_window.h"
#include "support/log_capture.h"

namespace brindlow::insertion::clipboard {
namespace {

using os::MemoryClipboard;
using settings::AutoSubmitKey;
using settings::ClipboardHandling;
using settings::PasteMethod;
using Op = MemoryClipboard::Op;

// Gives a test its own rig and log capture. Tests that loop over cases mostly build a local rig
// per case instead, so that clipboard, queued restores and remembered dictations do not leak from
// one case to the next.
class PasteTest : public ::testing::Test {
 protected:
  testing::InsertionFixture fx;
  testing::LogCapture logs;

  // The delay falls back to 0 when it is not given, so calling this again also resets an earlier
  // delay; a test that writes the setting by hand has to do so afterwards.
  void use(PasteMethod method, std::uint64_t delay_ms = 0) {
    fx.settings.paste_method = method;
    fx.settings.paste_delay_ms = delay_ms;
  }
  // Turns both outcomes into one string, so that a failed comparison with the success marker
  // prints the error text.
  std::string pasted_error(std::string text) {
    auto r = paste(std::move(text), fx.app);
    return r.is_err() ? r.error() : std::string("<ok>");
  }
};

// The text has to be on the clipboard before the keys go out, since the target fetches it when it
// sees them. The restore is queued rather than run at once, or a slow target might be handed the
// old text.
TEST_F(PasteTest, CtrlVWritesWaitsSendsAndRestoresTheEarlierText) {
  use(PasteMethod::CtrlV, 400);
  fx.clipboard->set_text("mine");
  const auto before = fx.clock->now();
  ASSERT_EQ(pasted_error("Hello"), "<ok>");
  // Lists what paste() wrote; the set_text() call of the test itself is not among the writes.
  EXPECT_EQ(fx.clipboard->writes(), std::vector<std::string>{"text:Hello"});
  EXPECT_EQ(fx.keyboard->lines(), (std::vector<std::string>{"press Control", "click position V", "release Control"}));
  // The combination comes after the configured delay.
  EXPECT_EQ(fx.keyboard->events()[0].at - before, std::chrono::milliseconds(400));
  ASSERT_EQ(fx.pending_restores(), 1u);
  const auto combo_end = fx.clock->now();
  // Running the task moves the fake clock by the wait it asks for, so the distance from the end of
  // the combination is the restore's own delay.
  fx.run_restore();
  EXPECT_EQ(fx.clock->now() - combo_end, std::chrono::milliseconds(400));
  EXPECT_EQ(fx.clipboard->text(), "mine");
  EXPECT_TRUE(logs.contains("[PASTE] saved clipboard content kind=text, writing new text to clipboard"));
  EXPECT_TRUE(logs.contains("[PASTE] scheduling clipboard restore in 400ms"));
  EXPECT_TRUE(logs.contains("[PASTE] paste() called: method=CtrlV, delay=400ms, text_len=5, trailing_space=false, auto_submit=false"));
}

TEST_F(PasteTest, RestoreWaitsAtLeast250Milliseconds) {
  // A delay of 0 removes the wait before the keys but not the one before the restore, which is the
  // larger of the delay and 250 ms: 250 here, 400 in the test above.
  use(PasteMethod::CtrlV, 0);
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("x"), "<ok>");
  const auto combo_end = fx.clock->now();
  fx.run_restore();
  EXPECT_EQ(fx.clock->now() - combo_end, std::chrono::milliseconds(250));
}

TEST_F(PasteTest, RestoreKeepsWhatTheUserCopiedMeanwhileAndWhatCannotBeSaved) {
  struct Case {
    const char* name;
    std::function<void(MemoryClipboard&)> before;
    std::function<void(MemoryClipboard&)> during_delay;
    std::string expected_text;
    MemoryClipboard::Kind expected_kind;
    const char* log;
  };
  // A restore is skipped for one of two reasons. Either the clipboard no longer holds the pasted
  // text, so putting the old content back would destroy a newer copy, or there was nothing that
  // could be saved, because the clipboard was empty or held another kind of content; then the
  // pasted text stays.
  const Case cases[] = {
      {"user copied text", [](auto& c) { c.set_text("mine"); }, [](auto& c) { c.set_text("newer"); }, "newer",
       MemoryClipboard::Kind::Text, "[PASTE] clipboard changed after paste; skipping restore"},
      {"user copied an image", [](auto& c) { c.set_text("mine"); },
       [](auto& c) { c.set_image({1, 1, {1, 2, 3, 4}}); }, "", MemoryClipboard::Kind::Image,
       "[PASTE] clipboard changed after paste; skipping restore"},
      {"empty before", [](auto& c) { c.clear(); }, [](auto&) {}, "pasted", MemoryClipboard::Kind::Text,
       "[PASTE] original clipboard content unavailable; skipping restore"},
      {"other kind before", [](auto& c) { c.set_other(); }, [](auto&) {}, "pasted", MemoryClipboard::Kind::Text,
       "[PASTE] original clipboard content unavailable; skipping restore"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    testing::LogCapture capture;
    local.settings.paste_method = PasteMethod::CtrlV;
    c.before(*local.clipboard);
    ASSERT_TRUE(paste("pasted", local.app).is_ok());
    // Falls between the paste and the queued restore, the moment at which a user's own copy would
    // be at risk.
    c.during_delay(*local.clipboard);
    local.run_restore();
    EXPECT_EQ(local.clipboard->kind(), c.expected_kind);
    // An image on the clipboard reads as empty text, hence the empty string beside Kind::Image in
    // the table.
    EXPECT_EQ(local.clipboard->text(), c.expected_text);
    EXPECT_TRUE(capture.contains(c.log));
  }
}

TEST_F(PasteTest, AnImageOnTheClipboardComesBack) {
  use(PasteMethod::CtrlV);
  // Two pixels of four bytes each, 2 x 1 x 4 = 8. The last byte is 128, so a restore that filled
  // the fourth byte of a pixel with 255 would not compare equal.
  const os::ClipboardImage image{2, 1, {255, 0, 0, 255, 0, 255, 0, 128}};
  fx.clipboard->set_image(image);
  ASSERT_EQ(pasted_error("text"), "<ok>");
  EXPECT_TRUE(logs.contains("kind=image"));
  fx.run_restore();
  EXPECT_EQ(fx.clipboard->kind(), MemoryClipboard::Kind::Image);
  EXPECT_EQ(fx.clipboard->image(), image);
}

TEST_F(PasteTest, ASecondPasteWithinTheDelayKeepsTheUsersClipboard) {
  use(PasteMethod::CtrlV);
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("first"), "<ok>");
  // At this point the clipboard holds first, which the program wrote itself. Saving that as the
  // user's content would bring back first at the end, so the second paste keeps the saved mine and
  // takes over the duty to restore it.
  ASSERT_EQ(pasted_error("second"), "<ok>");
  ASSERT_EQ(fx.pending_restores(), 2u);
  fx.run_restore();  // the first one's: taken over by the second
  EXPECT_EQ(fx.clipboard->text(), "second");
  EXPECT_TRUE(logs.contains("a later paste took over the clipboard restore"));
  fx.run_restore();
  EXPECT_EQ(fx.clipboard->text(), "mine");
}

TEST_F(PasteTest, APasteAfterTheUserCopiedAgainSavesTheNewCopy) {
  use(PasteMethod::CtrlV);
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("first"), "<ok>");
  // Now the clipboard no longer holds what the first paste wrote, so this copy is the user's and
  // replaces mine as the content to put back. Neither of the two queued restores may bring mine
  // back.
  fx.clipboard->set_text("copied later");
  ASSERT_EQ(pasted_error("second"), "<ok>");
  fx.run_restore();
  fx.run_restore();
  EXPECT_EQ(fx.clipboard->text(), "copied later");
}

// The press reads the clipboard ahead, so the paste need not wait for its
// owner; what gets put back is still what the clipboard held just before
// the paste, whatever was copied in between.
TEST_F(PasteTest, AClipboardReadAheadIsUsedOnlyWhileNothingWasCopiedSince) {
  // The count of reads tells the paths apart: 1 means that a single read served the paste, 2 that
  // the read ahead was discarded and the content read again before the write.
  struct Case {
    const char* name;
    PasteMethod method;
    bool tells_changes;
    std::function<void(MemoryClipboard&)> after_read_ahead;
    std::size_t reads;  // of the content, ahead and at the paste
    const char* restored;
  };
  // Where the clipboard cannot report changes, nothing shows whether a read ahead is still
  // current, so the single read happens at the paste and finds newer. The image case expects empty
  // text because an image was put back.
  const Case cases[] = {
      {"nothing copied since", PasteMethod::CtrlV, true, [](auto&) {}, 1, "mine"},
      {"nothing copied since, Shift+Insert", PasteMethod::ShiftInsert, true, [](auto&) {}, 1, "mine"},
      {"copied since", PasteMethod::CtrlV, true, [](auto& c) { c.set_text("newer"); }, 2, "newer"},
      {"an image copied since", PasteMethod::CtrlV, true, [](auto& c) { c.set_image({1, 1, {1, 2, 3, 4}}); }, 2, ""},
      {"a clipboard that cannot tell", PasteMethod::CtrlV, false, [](auto& c) { c.set_text("newer"); }, 1, "newer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    local.settings.paste_method = c.method;
    local.clipboard->track_changes(c.tells_changes);
    local.clipboard->set_text("mine");
    read_clipboard_ahead(local.app);
    // The read runs on a thread of its own; a paste would wait for it, and a
    // copy made while it runs moves the clipboard past the read either way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline is in real time, not on the fake clock, since the reading thread is a real one;
    // after ten seconds the loop gives up instead of hanging. A clipboard that tells no changes
    // gets no read ahead, so there is nothing to wait for.
    while (c.tells_changes && local.clipboard->content_reads() == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    c.after_read_ahead(*local.clipboard);
    ASSERT_TRUE(paste("pasted", local.app).is_ok());
    EXPECT_EQ(local.clipboard->content_reads(), c.reads);
    local.run_restore();
    EXPECT_EQ(local.clipboard->text(), c.restored);
  }
}

TEST_F(PasteTest, NoClipboardReadAheadForAPasteThatDoesNotUseTheClipboard) {
  for (PasteMethod method : {PasteMethod::Direct, PasteMethod::None, PasteMethod::ExternalScript}) {
    testing::InsertionFixture local;
    local.settings.paste_method = method;
    // Change tracking is switched on so that the method alone can be the reason why no read takes
    // place.
    local.clipboard->track_changes(true);
    read_clipboard_ahead(local.app);
    // A read ahead is begun before the call returns; this waits out one
    // under way, after which its read would have been counted.
    (void)local.facilities->read_ahead.take_current(*local.clipboard, std::chrono::seconds(10));
    EXPECT_EQ(local.clipboard->content_reads(), 0u) << json::display_name(method);
  }
}

TEST_F(PasteTest, FailuresOfTheClipboardPathScheduleNoRestore) {
  struct Case {
    const char* name;
    PasteMethod method;
    std::function<void(testing::InsertionFixture&)> arrange;
    const char* error;
    std::vector<std::string> writes;
  };
  // How far a paste got shows in its list of writes. A refused write or a Wayland session leaves
  // the list empty; a failure after the write leaves hi on the clipboard with no restore queued,
  // so the text can still be pasted by hand.
  const Case cases[] = {
      {"clipboard write", PasteMethod::CtrlV, [](auto& f) { f.clipboard->fail(Op::WriteText, "busy"); },
       "Failed to write to clipboard: busy", {}},
      {"html write", PasteMethod::CtrlV,
       [](auto& f) {
         // The email category makes paste() write HTML, so this failure strikes a different
         // clipboard operation from the first case.
         f.set_category(AppContextCategory::Email);
         f.clipboard->fail(Op::WriteHtml, "busy");
       },
       "Failed to write HTML to clipboard: busy", {}},
      {"key combination", PasteMethod::CtrlV, [](auto& f) { f.keyboard->fail("click position V", "lost"); },
       "Failed to click V key: lost", {"text:hi"}},
      // The target never fetched the text: it stays on the clipboard for a
      // paste by hand, and the paste is a failure, not a success.
      {"target never read", PasteMethod::CtrlV, [](auto& f) { f.clipboard->set_taken_by_target(false); },
       "The focused window did not take the text. It is on the clipboard: paste it with Ctrl+V, or in a terminal "
       "with Ctrl+Shift+V or Shift+Insert",
       {"text:hi"}},
      {"wayland session", PasteMethod::CtrlV, [](auto& f) { f.facilities->wayland_session = true; },
       "On a Wayland desktop Brindlow cannot paste into other programs. The text is on the clipboard: paste it with "
       "Ctrl+V, or in a terminal with Ctrl+Shift+V",
       {}},
      {"no keyboard", PasteMethod::CtrlV, [](auto& f) { f.keyboard->refuse_creation("no XTEST"); },
       "Automatic paste needs the XTEST and RECORD extensions of the X display: Failed to initialize input system: could not create the "
       "XTest key synthesis handle: no XTEST",
       {"text:hi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    local.settings.paste_method = c.method;
    local.clipboard->set_text("mine");
    // Comes after the user's text is set, so that an arranged failure meets the paste and not this
    // preparation.
    c.arrange(local);
    auto r = paste("hi", local.app);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(local.clipboard->writes(), c.writes);
    EXPECT_EQ(local.pending_restores(), 0u);
    // Holds for the refused keyboard too: the keyboard is created after the clipboard write, so
    // its failure finds hi already in place.
    if (!c.writes.empty()) EXPECT_EQ(local.clipboard->text(), "hi");
  }
}

TEST_F(PasteTest, AWaylandSessionTypesNothingAndTheTextIsLeftForTheFailurePath) {
  fx.facilities->wayland_session = true;
  // Direct is refused like the two clipboard methods, because it too has to send keys to another
  // program. One rig serves the whole loop, so the empty key list below covers the three attempts
  // together.
  for (PasteMethod method : {PasteMethod::CtrlV, PasteMethod::ShiftInsert, PasteMethod::Direct}) {
    use(method);
    EXPECT_NE(pasted_error("hi").find("On a Wayland desktop"), std::string::npos);
  }
  EXPECT_TRUE(fx.keyboard->lines().empty());
  // The clipboard-only method does what it says there too.
  use(PasteMethod::None);
  // This method sends no keys, so it succeeds under the same session flag that stopped the others.
  EXPECT_EQ(pasted_error("hi"), "<ok>");
  EXPECT_EQ(fx.clipboard->text(), "hi");
}

TEST_F(PasteTest, ShiftInsertOffersBothSelectionsAndRestoresTheClipboard) {
  use(PasteMethod::ShiftInsert);
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("Hello"), "<ok>");
  // On X11 some programs take the primary selection on Shift+Insert and others the clipboard, so
  // the same text is offered in both. A single write carries the two, as its prefix shows.
  EXPECT_EQ(fx.clipboard->writes(), std::vector<std::string>{"text+primary:Hello"});
  EXPECT_EQ(fx.clipboard->primary(), "Hello");
  EXPECT_EQ(fx.keyboard->lines(), (std::vector<std::string>{"press Shift", "click Insert", "release Shift"}));
  ASSERT_EQ(fx.pending_restores(), 1u);
  fx.run_restore();
  EXPECT_EQ(fx.clipboard->text(), "mine");
}

TEST_F(PasteTest, TerminalsGetShiftInsertUnlessAnotherKeyWasChosen) {
  struct Case {
    std::string instance, window_class;
    PasteMethod method;
    std::vector<std::string> keys;
    std::string write;
  };
  const std::vector<std::string> shift_insert{"press Shift", "click Insert", "release Shift"};
  const std::vector<std::string> ctrl_v{"press Control", "click position V", "release Control"};
  // The modifiers are released in the reverse order of pressing, so Control encloses the whole
  // combination.
  const std::vector<std::string> ctrl_shift_v{"press Control", "press Shift", "click position V", "release Shift",
                                              "release Control"};
  // Ctrl+V gives way to Shift+Insert in a terminal, where it is not the usual paste key, while the
  // same terminal keeps Ctrl+Shift+V when that is the chosen method. The write changes along with
  // the keys: Shift+Insert needs the primary selection filled as well. Recognition goes by the
  // instance and class names of the focused window.
  const Case cases[] = {
      {"xterm", "XTerm", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"gnome-terminal-server", "Gnome-terminal", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"konsole", "konsole", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"xfce4-terminal", "Xfce4-terminal", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"Alacritty", "Alacritty", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"kitty", "kitty", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"urxvt", "URxvt", PasteMethod::CtrlV, shift_insert, "text+primary:ls"},
      {"gedit", "Gedit", PasteMethod::CtrlV, ctrl_v, "text:ls"},
      {"Navigator", "firefox", PasteMethod::CtrlV, ctrl_v, "text:ls"},
      // "st" names the terminal only as a whole word.
      {"stellarium", "Stellarium", PasteMethod::CtrlV, ctrl_v, "text:ls"},
      {"xterm", "XTerm", PasteMethod::CtrlShiftV, ctrl_shift_v, "text:ls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window_class);
    testing::InsertionFixture local;
    auto windows = std::make_shared<os::FakeFocusedWindow>();
    windows->set(os::FocusedWindow{7, c.instance, c.window_class});
    local.facilities->focused_windows = windows;
    local.settings.paste_method = c.method;
    ASSERT_TRUE(paste("ls", local.app).is_ok());
    EXPECT_EQ(local.keyboard->lines(), c.keys);
    EXPECT_EQ(local.clipboard->writes(), std::vector<std::string>{c.write});
  }
}

TEST_F(PasteTest, ADictationAfterAFinishedSentenceInTheSameWindowGetsASpace) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::string first;
    std::uint64_t second_window;
    std::chrono::seconds gap;
    bool trailing_space;
    std::string second;
    std::string second_written;
  };
  // A space goes in front when the last dictation into the same window ended a sentence. A closing
  // quote after the mark is looked past, as in the question case. No space is added if the earlier
  // text already ended in one, if the new text starts with a line break, or after the full-width
  // stop, which takes none in Chinese. Seventy seconds between the two make no difference.
  const Case cases[] = {
      {"full stop", "I went home.", 7, 2s, false, "Purple lanterns.", "text: Purple lanterns."},
      {"question and quote", "Did he say \"yes?\"", 7, 2s, false, "No.", "text: No."},
      {"ellipsis", "Well\u2026", 7, 2s, false, "Maybe.", "text: Maybe."},
      {"mid-sentence", "I went", 7, 2s, false, "home.", "text:home."},
      {"another window", "I went home.", 8, 2s, false, "Purple.", "text:Purple."},
      {"much later", "I went home.", 7, 70s, false, "Purple.", "text: Purple."},
      {"already spaced", "I went home.", 7, 2s, true, "Purple.", "text:Purple. "},
      {"starts with a line break", "I went home.", 7, 2s, false, "\nPurple.", "text:\nPurple."},
      {"full-width stop", "\u6211\u56DE\u5BB6\u4E86\u3002", 7, 2s, false, "\u7D2B\u8272\u3002", "text:\u7D2B\u8272\u3002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    auto windows = std::make_shared<os::FakeFocusedWindow>();
    windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
    local.facilities->focused_windows = windows;
    local.settings.paste_method = PasteMethod::CtrlV;
    local.settings.append_trailing_space = c.trailing_space;
    ASSERT_TRUE(paste(c.first, local.app).is_ok());
    // Moves the fake clock; the test does not really wait 2 or 70 seconds.
    local.clock->advance(c.gap);
    windows->set(os::FocusedWindow{c.second_window, "gedit", "Gedit"});
    ASSERT_TRUE(paste(c.second, local.app).is_ok());
    EXPECT_EQ(local.clipboard->writes().back(), c.second_written);
  }

  // Each window keeps its own last dictation: one into another window in
  // between, and a long pause, change nothing.
  {
    // 35 s + 35 s puts 70 seconds between the two dictations into window 7, with one into window 9
    // halfway. A single remembered dictation would have been overwritten by ls; the space before
    // Sleepy shows that the one for window 7 was kept.
    testing::InsertionFixture local;
    auto windows = std::make_shared<os::FakeFocusedWindow>();
    local.facilities->focused_windows = windows;
    local.settings.paste_method = PasteMethod::CtrlV;
    windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
    ASSERT_TRUE(paste("I went home.", local.app).is_ok());
    local.clock->advance(35s);
    windows->set(os::FocusedWindow{9, "xterm", "XTerm"});
    ASSERT_TRUE(paste("ls", local.app).is_ok());
    local.clock->advance(35s);
    windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
    ASSERT_TRUE(paste("Sleepy cats.", local.app).is_ok());
    EXPECT_EQ(local.clipboard->writes().back(), "text: Sleepy cats.");
    windows->set(os::FocusedWindow{9, "xterm", "XTerm"});
    ASSERT_TRUE(paste("pwd", local.app).is_ok());
    // ls ended no sentence, so pwd goes in without a space. The primary prefix comes from xterm
    // being a terminal.
    EXPECT_EQ(local.clipboard->writes().back(), "text+primary:pwd");
  }

  // Typing joins the same way; a failed insertion leaves nothing to join to.
  testing::InsertionFixture local;
  auto windows = std::make_shared<os::FakeFocusedWindow>();
  windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
  local.facilities->focused_windows = windows;
  local.settings.paste_method = PasteMethod::Direct;
  ASSERT_TRUE(paste("One.", local.app).is_ok());
  ASSERT_TRUE(paste("Two.", local.app).is_ok());
  EXPECT_EQ(local.keyboard->typed(), "One. Two.");
  // There are two spaces here: one belongs to the prefix of the recorded line, the other is the
  // joining space, so the failure strikes the text exactly as it would be typed.
  local.keyboard->fail("text  Three.", "lost");
  EXPECT_TRUE(paste("Three.", local.app).is_err());
  local.keyboard->clear();
  // Had the failed attempt not happened, Four. would have followed Two. with a space. A failure
  // leaves it open what reached the field, so the remembered dictation is dropped. Clearing the
  // keyboard's record first lets typed() show this call's text alone.
  ASSERT_TRUE(paste("Four.", local.app).is_ok());
  EXPECT_EQ(local.keyboard->typed(), "Four.");
  // Nothing known about the window: nothing joined.
  testing::InsertionFixture unknown;
  // This rig is given no focused window, so there is nothing to remember One. under, and the
  // second paste cannot tell whether it follows on.
  unknown.settings.paste_method = PasteMethod::CtrlV;
  ASSERT_TRUE(paste("One.", unknown.app).is_ok());
  ASSERT_TRUE(paste("Two.", unknown.app).is_ok());
  EXPECT_EQ(unknown.clipboard->writes().back(), "text:Two.");
}

// An insertion rig whose focused window is a gedit field that tells what
// stands before its caret, as the test sets it.
struct GeditWithCaret {
  // The members are declared further down but are initialised before this body runs, so the fakes
  // exist when they are handed to the facilities. The rig keeps its own pointers to them, through
  // which a test changes what paste() sees.
  GeditWithCaret() {
    windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
    local.facilities->focused_windows = windows;
    local.facilities->caret_text = caret;
  }
  testing::InsertionFixture local;
  std::shared_ptr<os::FakeFocusedWindow> windows = std::make_shared<os::FakeFocusedWindow>();
  std::shared_ptr<os::FakeCaretText> caret = std::make_shared<os::FakeCaretText>();
};

// Where the field tells what stands before the caret, that decides, over
// what was last dictated into the window: an emptied field (a chat box that
// empties itself on send) starts without a space.
TEST_F(PasteTest, TheTextBeforeTheCaretDecidesTheSpaceWhereTheFieldTellsIt) {
  struct Case {
    const char* name;
    std::string earlier;  // dictated into the window first ("": nothing)
    std::optional<std::string> before_caret;
    std::string written;
  };
  // An empty string and no value mean different things: the first says that nothing stands before
  // the caret and rules out a space, the second that the field gives no answer, so the last
  // dictation into the window decides. A typed sentence gets its space with no earlier dictation
  // at all.
  const Case cases[] = {
      {"emptied field", "I went home.", "", "text:Purple."},
      {"typed sentence, nothing dictated", "", "It rained.", "text: Purple."},
      {"caret after a space", "I went home.", "home. ", "text:Purple."},
      {"caret mid-sentence", "I went home.", "I went", "text:Purple."},
      {"caret after a closing quote", "", "he said \"no.\"", "text: Purple."},
      {"field does not say", "I went home.", std::nullopt, "text: Purple."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GeditWithCaret rig;
    testing::InsertionFixture& local = rig.local;
    const auto& caret = rig.caret;
    local.settings.paste_method = PasteMethod::CtrlV;
    // In the cases without earlier text the window has no remembered dictation, so the caret text
    // alone accounts for the space.
    if (!c.earlier.empty()) {
      ASSERT_TRUE(paste(c.earlier, local.app).is_ok());
    }
    // Set after the earlier paste, so that it describes the field as the second paste finds it.
    caret->set(c.before_caret);
    ASSERT_TRUE(paste("Purple.", local.app).is_ok());
    EXPECT_EQ(local.clipboard->writes().back(), c.written);
  }
}

// The stop reads the caret beside the recognition; the paste takes that
// read only for the window that still has the focus, and only once.
TEST_F(PasteTest, ACaretReadAheadIsTakenOnlyForTheWindowStillFocused) {
  struct Case {
    const char* name;
    PasteMethod method;
    std::optional<os::FocusedWindow> focus_at_paste;
    std::size_t reads;  // of the caret, ahead and at the paste
    const char* written;
  };
  const os::FocusedWindow editor{7, "gedit", "Gedit"};
  // The two field contents show which read was used: the one ahead saw an empty field, which gives
  // no space, and one at the paste sees It rained., which gives a space. With the focus on window
  // 8 the read ahead does not apply and the field is asked again. With no focus there is no field
  // to ask, so the count stays at 1 and nothing is joined.
  const Case cases[] = {
      {"same window", PasteMethod::CtrlV, editor, 1, "text:Purple."},
      {"typed instead", PasteMethod::Direct, editor, 1, "text Purple."},
      {"focus moved on", PasteMethod::CtrlV, os::FocusedWindow{8, "mousepad", "Mousepad"}, 2, "text: Purple."},
      {"no focus any more", PasteMethod::CtrlV, std::nullopt, 1, "text:Purple."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    auto windows = std::make_shared<os::FakeFocusedWindow>();
    windows->set(editor);
    local.facilities->focused_windows = windows;
    auto caret = std::make_shared<os::FakeCaretText>();
    local.facilities->caret_text = caret;
    local.settings.paste_method = c.method;
    caret->set("");  // an empty field when the stop came
    // The result is tied to the window focused at this moment, which is why the editor gets the
    // focus before the call.
    read_caret_ahead(local.app);
    // The read has to reach the field before its content is changed below; otherwise the read
    // ahead might see the later sentence.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (caret->reads() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // A sentence the field holds by the paste, which only a read at the
    // paste sees.
    caret->set("It rained.");
    windows->set(c.focus_at_paste);
    ASSERT_TRUE(paste("Purple.", local.app).is_ok());
    EXPECT_EQ(caret->reads(), c.reads);
    // Typed text appears in the keyboard's record and not among the clipboard writes.
    if (c.method == PasteMethod::Direct) {
      EXPECT_EQ(local.keyboard->events().back().line, c.written);
    } else {
      EXPECT_EQ(local.clipboard->writes().back(), c.written);
    }
    // Taken once: the next paste asks the field.
    windows->set(editor);
    ASSERT_TRUE(paste("Green.", local.app).is_ok());
    // One more read also in the case that had no focus: the first paste did not use its read ahead
    // there, and still the leftover is not applied to this later paste.
    EXPECT_EQ(caret->reads(), c.reads + 1);
  }
}

TEST_F(PasteTest, NoCaretReadAheadWithoutKeysOrInAWaylandSession) {
  struct Case {
    const char* name;
    PasteMethod method;
    bool wayland;
  };
  // The first two methods send no keys themselves, and in a Wayland session the paste will be
  // refused, so reading the caret would be work for nothing.
  for (const Case c : {Case{"clipboard only", PasteMethod::None, false},
                       Case{"external script", PasteMethod::ExternalScript, false},
                       Case{"Wayland", PasteMethod::CtrlV, true}}) {
    SCOPED_TRACE(c.name);
    GeditWithCaret rig;
    testing::InsertionFixture& local = rig.local;
    const auto& caret = rig.caret;
    local.facilities->wayland_session = c.wayland;
    local.settings.paste_method = c.method;
    read_caret_ahead(local.app);
    // A read begun would be waited for and taken here; none was begun.
    EXPECT_FALSE(local.facilities->caret_ahead
                     .take_for(os::FocusedWindow{7, "gedit", "Gedit"}, local.facilities->clock->now(),
                               std::chrono::seconds(10))
                     .has_value());
    // Checked after take_for, which would have waited for a read in progress, so a count of 0
    // cannot hide a read that is merely late.
    EXPECT_EQ(caret->reads(), 0u);
  }
}

// A read that fails on its way out still ends: the next stop reads again.
TEST_F(PasteTest, ACaretReadThatThrowsLeavesNoReadUnderWay) {
  // Throws on the first call and reports an empty field afterwards. fetch_add returns the value
  // before the increment, so the first caller sees 0; the counter is atomic because the reading
  // thread raises it while the test polls it.
  class FailingOnce final : public os::CaretTextSource {
   public:
    std::optional<std::string> text_before_caret() override {
      if (reads.fetch_add(1) == 0) throw std::runtime_error("the bus went away");
      return "";
    }
    std::atomic<int> reads{0};
  };
  auto windows = std::make_shared<os::FakeFocusedWindow>();
  windows->set(os::FocusedWindow{7, "gedit", "Gedit"});
  fx.facilities->focused_windows = windows;
  auto caret = std::make_shared<FailingOnce>();
  fx.facilities->caret_text = caret;
  use(PasteMethod::CtrlV);
  // Returns the count reached by the deadline, so a read that does not come shows as a wrong
  // number rather than as a hang.
  auto wait_for_reads = [&](int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (caret->reads.load() < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return caret->reads.load();
  };
  read_caret_ahead(fx.app);
  // The counter goes up before the throw, so reaching 1 shows that the read began, not that it has
  // ended.
  ASSERT_EQ(wait_for_reads(1), 1);
  // The throw is caught on the reading thread; this read must find the
  // first one ended.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A call made while the first read is still winding up starts nothing, so a single further call
  // could be lost; the loop repeats it until a second read is seen. If the throw left the read
  // marked as under way, the count would stay at 1 until the deadline. An exception that escaped
  // its thread would end the whole test program through std::terminate.
  while (caret->reads.load() < 2 && std::chrono::steady_clock::now() < until) {
    read_caret_ahead(fx.app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // At least 2, because the loop can start a further read before it notices the second.
  EXPECT_GE(caret->reads.load(), 2);
}

// A field read long ago, or a read that never ended, does not decide the
// space: the paste asks the field again.
TEST(CaretReadAheadTest, OnlyAFinishedFreshReadIsTaken) {
  const os::FocusedWindow editor{7, "gedit", "Gedit"};
  // A made-up point in time: take_for is handed the current time by its caller, so an age is set
  // by plain addition and no clock is involved.
  const Clock::SteadyTime read_at{std::chrono::hours(1)};
  struct Case {
    const char* name;
    bool finished;
    std::chrono::milliseconds age;
    bool taken;
  };
  // The cases at 29 and 31 seconds stand on either side of the half-minute limit.
  const Case cases[] = {
      {"just read", true, std::chrono::milliseconds(0), true},
      {"read during a long recognition", true, std::chrono::seconds(29), true},
      {"read before the last half minute", true, std::chrono::seconds(31), false},
      {"still reading", false, std::chrono::milliseconds(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaretReadAhead ahead;
    // True tells the caller that it may start a read; the claim then holds until the read is
    // finished, which the refused second call shows.
    ASSERT_TRUE(ahead.begin());
    EXPECT_FALSE(ahead.begin());  // one read at a time
    if (c.finished) ahead.finish(editor, "It rained.", read_at);
    // With a waiting time of 0 an unfinished read is given up at once.
    auto taken = ahead.take_for(editor, read_at + c.age, std::chrono::milliseconds(0));
    // Two optionals are nested: the outer one says whether a read could be used, the inner one
    // whether the field told its text. The assertion keeps the next line from opening an empty
    // outer one.
    ASSERT_EQ(taken.has_value(), c.taken);
    if (c.taken) EXPECT_EQ(*taken, std::optional<std::string>("It rained."));
  }
}

TEST_F(PasteTest, CategoryTrailingSpaceAndMethodDecideWhatIsWritten) {
  struct Case {
    const char* name;
    PasteMethod method;
    std::optional<AppContextCategory> category;
    bool trailing_space;
    std::string text;
    std::vector<std::string> writes;
  };
  // The expected HTML comes from email_html_document() itself, so the email case checks that the
  // document is offered together with the plain text, not how the markup is built.
  const std::string email_doc = email_html_document("a<b & c\nd");
  // The final stop is stripped before the trailing space is appended, which turns Done. into Done
  // plus a space. The space is added without looking at how the text ends, so a text that ends in
  // a space gets a second one and an empty text becomes a single space. The code category takes
  // effect with CtrlV but not with CtrlShiftV or None.
  const Case cases[] = {
      {"code strips the stop", PasteMethod::CtrlV, AppContextCategory::Code, false, "Run the tests.",
       {"text:Run the tests"}},
      {"code with ctrl+shift+v is not consulted", PasteMethod::CtrlShiftV, AppContextCategory::Code, false,
       "Run the tests.", {"text:Run the tests."}},
      {"code with none is not consulted", PasteMethod::None, AppContextCategory::Code, false, "Run.", {"text:Run."}},
      {"no recorded context", PasteMethod::CtrlV, std::nullopt, false, "Run.", {"text:Run."}},
      {"trailing space after a space", PasteMethod::CtrlV, AppContextCategory::Chat, true, "hi ", {"text:hi  "}},
      {"trailing space on empty", PasteMethod::None, std::nullopt, true, "", {"text: "}},
      {"code then trailing space", PasteMethod::CtrlV, AppContextCategory::Code, true, "Done.", {"text:Done "}},
      {"email writes html", PasteMethod::CtrlV, AppContextCategory::Email, false, "a<b & c\nd",
       {"html:" + email_doc + "|a<b & c\nd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InsertionFixture local;
    local.settings.paste_method = c.method;
    local.settings.append_trailing_space = c.trailing_space;
    // Left unset for the cases without a category, which is how a missing app context looks to
    // paste().
    if (c.category) local.set_category(*c.category);
    ASSERT_TRUE(paste(c.text, local.app).is_ok());
    EXPECT_EQ(local.clipboard->writes(), c.writes);
  }
}

TEST_F(PasteTest, NoneOnlyFillsTheClipboard) {
  use(PasteMethod::None);
  // Settings that act on other methods are switched on to show that they do nothing here: no
  // submit key follows, and the code category leaves the stop in Keep. alone. DontModify does not
  // prevent the write either, because with this method the clipboard is where the text is
  // delivered.
  fx.settings.auto_submit = true;
  fx.settings.clipboard_handling = ClipboardHandling::DontModify;
  fx.set_category(AppContextCategory::Code);
  ASSERT_EQ(pasted_error("Keep."), "<ok>");
  EXPECT_TRUE(fx.keyboard->lines().empty());
  // Not even a keyboard is created, so this method does not depend on key synthesis being
  // available.
  EXPECT_EQ(fx.keyboard->creation_attempts(), 0u);
  EXPECT_EQ(fx.clipboard->writes(), std::vector<std::string>{"text:Keep."});
  EXPECT_TRUE(logs.contains("[PASTE] PasteMethod::None \u2014 no text will be inserted, only clipboard will be updated"));
  EXPECT_TRUE(logs.contains("[PASTE] text also copied to clipboard (clipboard_handling=DontModify)"));
}

TEST_F(PasteTest, CopyToClipboardKeepsThePastedTextInsteadOfRestoring) {
  use(PasteMethod::CtrlV);
  fx.settings.clipboard_handling = ClipboardHandling::CopyToClipboard;
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("keep me"), "<ok>");
  EXPECT_EQ(fx.pending_restores(), 0u);
  EXPECT_EQ(fx.clipboard->text(), "keep me");
  // The same text is written twice: once for the key combination to paste and once by the copy
  // handling after the keys went out.
  EXPECT_EQ(fx.clipboard->writes(), (std::vector<std::string>{"text:keep me", "text:keep me"}));
}

TEST_F(PasteTest, CopyToClipboardAlsoCancelsAnEarlierPendingRestore) {
  use(PasteMethod::CtrlV);
  fx.clipboard->set_text("mine");
  ASSERT_EQ(pasted_error("first"), "<ok>");
  // The restore of the first paste is already queued with mine saved, so changing the setting now
  // has to affect a task that exists as well as the next paste.
  fx.settings.clipboard_handling = ClipboardHandling::CopyToClipboard;
  ASSERT_EQ(pasted_error("first"), "<ok>");  // same text: the earlier restore would match it
  // The queued task is still there and still runs, but it has lost its claim and must leave the
  // clipboard as it is; otherwise mine would replace the text that was to be kept.
  fx.run_restore();
  EXPECT_EQ(fx.clipboard->text(), "first");
}

TEST_F(PasteTest, DirectTypesWithoutTouchingTheClipboard) {
  use(PasteMethod::Direct);
  ASSERT_EQ(pasted_error("héllo\nwörld"), "<ok>");
  // Accents and the line feed arrive unchanged, so typing is not limited to ASCII or to a single
  // line.
  EXPECT_EQ(fx.keyboard->typed(), "héllo\nwörld");
  EXPECT_TRUE(fx.clipboard->writes().empty());
  EXPECT_EQ(fx.pending_restores(), 0u);
  fx.keyboard->clear();
  // An empty text counts as a success and sends no key events.
  ASSERT_EQ(pasted_error(""), "<ok>");
  EXPECT_TRUE(fx.keyboard->lines().empty());
  fx.keyboard->fail("text x", "keymap full");
  EXPECT_EQ(pasted_error("x"), "Failed to send text directly: keymap full");
}

TEST_F(PasteTest, AutoSubmitFollowsAfterFiftyMilliseconds) {
  use(PasteMethod::CtrlV);
  fx.settings.auto_submit = true;
  fx.settings.auto_submit_key = AutoSubmitKey::CtrlEnter;
  ASSERT_EQ(pasted_error("go"), "<ok>");
  auto events = fx.keyboard->events();
  // Three events for Ctrl+V and four for Ctrl+Enter: index 2 is the last release of the first
  // combination and index 3 the first press of the second. The 50 ms between them let the target
  // take in the text before it is submitted.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[3].line, "press Control");
  EXPECT_EQ(events[6].line, "release Control");
  EXPECT_EQ(events[3].at - events[2].at, std::chrono::milliseconds(50));
  EXPECT_TRUE(logs.contains("[PASTE] auto_submit enabled, sending return key (CtrlEnter)"));
}

TEST_F(PasteTest, LateFailuresAreReportedAfterTheTextWentIn) {
  use(PasteMethod::Direct);
  fx.settings.auto_submit = true;
  fx.keyboard->fail("press Return", "gone");
  // An error here does not mean that the text is missing: it was typed before the submit key
  // failed, so a caller that simply tried again would insert it twice.
  EXPECT_EQ(pasted_error("a"), "Failed to press Return key: gone");
  EXPECT_EQ(fx.keyboard->typed(), "a");

  testing::InsertionFixture local;
  local.settings.paste_method = PasteMethod::Direct;
  local.settings.clipboard_handling = ClipboardHandling::CopyToClipboard;
  local.clipboard->fail(Op::WriteText, "locked");
  // The copy to the clipboard also comes after the typing, so its failure leaves b in the window.
  auto r = paste("b", local.app);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error(), "Failed to copy to clipboard: locked");
  EXPECT_EQ(local.keyboard->typed(), "b");
}

TEST_F(PasteTest, AClipboardPasteRunsOnItsCallersThreadWithoutTheMainLoop) {
  // The main loop must stay free to answer the target's request for the
  // text: the paste waits and presses keys on its own thread, and asks the
  // clipboard how long the target took.
  use(PasteMethod::CtrlV);
  fx.settings.paste_delay_ms = 40;
  std::optional<Result<void>> result;
  std::thread::id ran_on;
  // The fake calls this during the operation itself, so the id stored is that of the thread doing
  // the write.
  fx.clipboard->on_operation([&](Op op) {
    if (op == Op::WriteText) ran_on = std::this_thread::get_id();
  });
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    result = paste("from a task", fx.app);
  });
  worker.join();
  // join() has made the worker's writes to result and to the ids visible, so they are read without
  // a lock. The optional is tested first because an empty one has no result to ask.
  ASSERT_TRUE(result && result->is_ok()) << result->error();
  EXPECT_EQ(fx.shell->pending_main_tasks(), 0u);
  EXPECT_EQ(ran_on, worker_id);
  EXPECT_EQ(fx.clipboard->text(), "from a task");
}

TEST_F(PasteTest, AStoredPasteDelayIsClampedToFiveSeconds) {
  use(PasteMethod::CtrlV);
  // Taken as it stands, this value would not fit the signed milliseconds of std::chrono; clamped,
  // it becomes a wait of 5000 ms.
  fx.settings.paste_delay_ms = std::numeric_limits<std::uint64_t>::max();
  const auto before = fx.clock->now();
  ASSERT_TRUE(paste("x", fx.app).is_ok());
  // The modifier hold of the combination adds its own few milliseconds.
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock->now() - before);
  // The upper bound leaves 100 ms for the modifier hold and still rules out a second full wait.
  EXPECT_GE(waited.count(), 5000);
  EXPECT_LT(waited.count(), 5100);
  EXPECT_EQ(fx.pending_restores(), 1u);
}

TEST(PasteSetup, WithoutFacilitiesPasteSaysSo) {
  // A bare shell with no insertion facilities attached. The call has to return an error that names
  // the cause; the search is for a fragment, so the rest of the wording may change.
  auto shell = std::make_shared<shell::fake::FakeShell>();
  auto r = paste("x", shell::AppHandle(shell));
  ASSERT_TRUE(r.is_err());
  EXPECT_NE(r.error().find("Text insertion is not set up"), std::string::npos);
}

}  // namespace
}  // namespace brindlow::insertion::clipboard
