// The status-bar module over the fake shell: menu layouts in both languages
// and states, pictures by state and theme, what happens before the icon
// exists and when the shell refuses a call, and the copy of the latest
// transcript from a real history database.
#include "tray/tray.h"

#include <gtest/gtest.h>

#include "stores/history.h"
#include "os/fake/memory_clipboard.h"
#include "insertion/facilities.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::tray {
namespace {

using shell::TrayMenuEntry;

// "id" for an item (with "!" when disabled and "|text"), "-" for a separator.
std::vector<std::string> tray_layout_of(const shell::TrayMenu& menu) {
  // Key equivalents are left out of this form, so they need a check of their own.
  std::vector<std::string> out;
  for (const auto& e : menu.entries) {
    if (e.kind == TrayMenuEntry::Kind::Separator) {
      out.push_back("-");
    } else {
      out.push_back(e.id + (e.enabled ? "" : "!") + "|" + e.text);
    }
  }
  return out;
}

TEST(TrayMenu, LayoutsFollowStateLanguageAndWhatIsEnabled) {
  struct Case {
    const char* name;
    // Filled by position: state, language code, whether a model is loaded, whether updates are
    // enabled, version.
    TrayMenuInputs inputs;
    std::vector<std::string> expected;
  };
  // The version line is a label and therefore disabled in every case. Unloading is offered only
  // when idle, and is greyed out rather than removed without a model. While recording or
  // transcribing, cancel takes a group of its own and the unload entry is gone, even with a model
  // loaded.
  const std::vector<Case> cases{
      {"idle, English, model loaded, updates on",
       {TrayIconState::Idle, "en", true, true, "0.7.36"},
       {"version!|Brindlow v0.7.36", "-", "copy_last_transcript|Copy Last Transcript", "unload_model|Unload Model",
        "-", "settings|Settings...", "check_updates|Check for Updates...", "-", "quit|Quit"}},
      {"idle, no model, updates off: both entries present but disabled",
       {TrayIconState::Idle, "", false, false, "0.7.36"},
       {"version!|Brindlow v0.7.36", "-", "copy_last_transcript|Copy Last Transcript", "unload_model!|Unload Model",
        "-", "settings|Settings...", "check_updates!|Check for Updates...", "-", "quit|Quit"}},
      {"recording in fr-FR: cancel, no unload",
       {TrayIconState::Recording, "fr-FR", true, true, "0.7.36"},
       {"version!|Brindlow v0.7.36", "-", "cancel|Annuler", "-",
        "copy_last_transcript|Copier la dernière transcription", "-", "settings|Paramètres...",
        "check_updates|Rechercher des mises à jour...", "-", "quit|Quitter"}},
      {"transcribing in fr_CA",
       {TrayIconState::Transcribing, "fr_CA", false, true, "1.2.3"},
       {"version!|Brindlow v1.2.3", "-", "cancel|Annuler", "-",
        "copy_last_transcript|Copier la dernière transcription", "-", "settings|Paramètres...",
        "check_updates|Rechercher des mises à jour...", "-", "quit|Quitter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tray_layout_of(build_tray_menu(c.inputs)), c.expected);
  }
  // Key equivalents stay on settings and quit only.
  auto menu = build_tray_menu({TrayIconState::Idle, "en", true, true, "0.7.36"});
  // Goes through every entry, so a shortcut that appears on any other item fails too.
  for (const auto& e : menu.entries) {
    if (e.id == "settings") EXPECT_EQ(e.accelerator, std::optional<std::string>("Ctrl+,"));
    else if (e.id == "quit") EXPECT_EQ(e.accelerator, std::optional<std::string>("Ctrl+Q"));
    else EXPECT_FALSE(e.accelerator) << e.id;
  }
}

TEST(TrayMenu, LanguageCodesAreCutAndMatchedExactly) {
  // The code is cut at the first hyphen or underscore and the rest must equal a known code, case
  // included. "fr_CA" becomes "fr", "-fr" is cut to nothing and "fra" has nothing to cut, so the
  // last two fall back to English.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"fr", "fr"}, {"fr-FR", "fr"}, {"fr_CA", "fr"}, {"FR", "en"}, {"de", "en"},
      {"", "en"},   {"en-US", "en"}, {"-fr", "en"},   {"fra", "en"}};
  for (const auto& [code, expected] : cases) EXPECT_EQ(tray_language(code), expected) << code;
}

TEST(TrayIconPictures, NamesByStateAndThemeAndResolutionInsideTheFolder) {
  // The suffix names the colour of the picture, not the theme: a light theme needs the dark
  // picture to stay visible, and a dark theme takes the plain name.
  EXPECT_EQ(tray_icon_name(TrayIconState::Idle, AppTheme::Dark), "resources/tray_idle.png");
  EXPECT_EQ(tray_icon_name(TrayIconState::Idle, AppTheme::Light), "resources/tray_idle_dark.png");
  EXPECT_EQ(tray_icon_name(TrayIconState::Recording, AppTheme::Dark), "resources/tray_recording.png");
  EXPECT_EQ(tray_icon_name(TrayIconState::Recording, AppTheme::Light), "resources/tray_recording_dark.png");
  EXPECT_EQ(tray_icon_name(TrayIconState::Transcribing, AppTheme::Dark), "resources/tray_transcribing.png");
  EXPECT_EQ(tray_icon_name(TrayIconState::Transcribing, AppTheme::Light), "resources/tray_transcribing_dark.png");
  // Every picture ships.
  for (auto state : {TrayIconState::Idle, TrayIconState::Recording, TrayIconState::Transcribing}) {
    for (auto theme : {AppTheme::Dark, AppTheme::Light}) {
      // Looks in the real resource folder, so a picture that is renamed or missing there fails
      // here.
      auto path = resolve_tray_resource(BRINDLOW_RESOURCE_DIR, tray_icon_name(state, theme));
      // The streamed error is evaluated only when the check fails, so error() is not called on a
      // successful result.
      EXPECT_TRUE(path.is_ok()) << path.error();
    }
  }
  // The "resources/" prefix stands for the folder itself, so this name would lead to a file beside
  // it, outside the folder. An empty folder, two lines below, is an error too, not a lookup in the
  // current directory.
  EXPECT_TRUE(resolve_tray_resource(BRINDLOW_RESOURCE_DIR, "resources/../CMakeLists.txt").is_err());
  EXPECT_TRUE(resolve_tray_resource(BRINDLOW_RESOURCE_DIR, "resources/missing.png").is_err());
  EXPECT_TRUE(resolve_tray_resource("", "resources/tray_idle.png").is_err());
}

// The facilities read the settings and the model flag through callbacks that point into the rig,
// so a test can change either between calls, but the rig must not be copied or moved.
struct TrayRig {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  settings::AppSettings current;
  bool model_loaded = true;

  explicit TrayRig(bool with_icon = true) {
    // Work posted to the main thread runs at once, so a test can check the icon as soon as the
    // call returns.
    fake->set_run_main_tasks_immediately(true);
    auto facilities = std::make_shared<TrayFacilities>();
    facilities->resource_dir = BRINDLOW_RESOURCE_DIR;
    facilities->read_settings = [this] { return current; };
    facilities->model_loaded = [this] { return model_loaded; };
    facilities->version = "0.7.36";
    app.manage(facilities);
    if (with_icon) {
      // The picture name is only a filler, replaced by the first state change that succeeds.
      auto icon = fake->create_tray_icon(shell::TrayIconOptions{"", "x.png", nullptr});
      // The tray operations find the icon through this managed handle. Leaving it out reproduces
      // the time before the tray is initialized.
      app.manage(std::make_shared<TrayIconHandle>(TrayIconHandle{std::move(icon).value()}));
    }
  }
  // Usable only in a rig built with an icon, since the pointer is dereferenced unchecked.
  shell::fake::FakeTrayIcon& icon() { return *fake->fake_tray(); }
};

TEST(TrayOperations, StateChangesSetPictureThenMenuAndReapplyTemplateMode) {
  TrayRig rig;
  rig.current.app_language = "fr";
  change_tray_icon(rig.app, TrayIconState::Recording);
  // No main window exists yet, and the dark theme's picture is used in that case.
  EXPECT_EQ(rig.icon().icon(), std::filesystem::path(BRINDLOW_RESOURCE_DIR) / "tray_recording.png");
  ASSERT_TRUE(rig.icon().menu());
  // Index 2 follows the version line and the first separator.
  EXPECT_EQ(rig.icon().menu()->entries[2].id, "cancel");
  EXPECT_EQ(rig.icon().menu()->entries[2].text, "Annuler");
  // Template mode belongs to the picture and has to be set again after each change of it.
  EXPECT_TRUE(rig.icon().is_template());

  // A light main window takes the dark pictures; the end of the dictation
  // brings the idle layout back.
  shell::WindowOptions main;
  // The theme is taken from the window with this label.
  main.label = "main";
  main.page = "desktop/index.html";
  ASSERT_TRUE(rig.fake->create_window(main).is_ok());
  rig.fake->fake_window("main")->set_theme(AppTheme::Light);
  EXPECT_EQ(get_current_theme(rig.app), AppTheme::Light);
  TrayInsertionFeedback(rig.app).set_tray_idle();
  EXPECT_EQ(rig.icon().icon(), std::filesystem::path(BRINDLOW_RESOURCE_DIR) / "tray_idle_dark.png");
  // In the idle layout index 3 comes after the version, a separator and the copy entry.
  EXPECT_EQ(rig.icon().menu()->entries[3].id, "unload_model");
  // An unreadable appearance counts as dark.
  rig.fake->fake_window("main")->set_theme(std::nullopt);
  EXPECT_EQ(get_current_theme(rig.app), AppTheme::Dark);

  // A language given explicitly wins over the setting.
  update_tray_menu(rig.app, TrayIconState::Idle, "en-GB");
  // The setting still says "fr", so an English label can only come from the argument, whose region
  // is cut off.
  EXPECT_EQ(rig.icon().menu()->entries.back().text, "Quit");
}

TEST(TrayOperations, FailuresAndEarlyCallsOnlyLogAndKeepWhatWasThere) {
  {
    // The inner block ends this capture and its rig before the second pair is created.
    testing::LogCapture logs;
    TrayRig rig(/*with_icon=*/false);
    change_tray_icon(rig.app, TrayIconState::Recording);
    update_tray_menu(rig.app, TrayIconState::Idle);
    set_tray_visibility(rig.app, false);
    EXPECT_TRUE(logs.contains("Tray icon change requested before tray initialization completed."));
    EXPECT_TRUE(logs.contains("Tray menu update requested before tray initialization completed."));
    EXPECT_TRUE(logs.contains("Tray visibility change requested before tray initialization completed."));
  }
  testing::LogCapture logs;
  TrayRig rig;
  update_tray_menu(rig.app, TrayIconState::Idle);
  // Kept to prove that the failing calls below leave exactly this menu and picture in place.
  const auto first = rig.icon().menu();
  const auto picture = rig.icon().icon();

  // A missing picture leaves the picture and the menu as they were.
  rig.app.try_state<TrayFacilities>()->resource_dir = "/nonexistent-tray-folder";
  // The picture is resolved first and a failure ends the change there, so the menu cannot switch
  // to the recording layout while the icon still shows idle.
  change_tray_icon(rig.app, TrayIconState::Recording);
  EXPECT_TRUE(logs.contains("Failed to resolve tray icon path 'resources/tray_recording.png': "));
  EXPECT_EQ(rig.icon().menu(), first);
  EXPECT_EQ(rig.icon().icon(), picture);
  rig.app.try_state<TrayFacilities>()->resource_dir = BRINDLOW_RESOURCE_DIR;

  rig.icon().fail_next("set_menu", "menu refused");
  // A recording menu differs from the idle one in place, so finding the first menu afterwards
  // shows that the refused one was not kept.
  update_tray_menu(rig.app, TrayIconState::Recording);
  EXPECT_TRUE(logs.contains("Failed to set tray menu: menu refused"));
  EXPECT_EQ(rig.icon().menu(), first);

  rig.icon().fail_next("set_visible", "bus gone");
  set_tray_visibility(rig.app, false);
  EXPECT_TRUE(logs.contains("Failed to set tray visibility: bus gone"));
  EXPECT_TRUE(rig.icon().visible());
  // The injected failure covers one call only, so the same request now goes through.
  set_tray_visibility(rig.app, false);
  EXPECT_TRUE(logs.contains("Tray visibility set to: false"));
  EXPECT_FALSE(rig.icon().visible());
}

// Uses a real history database in a temporary folder. The folder is declared first so that it is
// removed last, after the history manager has been released.
struct CopyRig {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::MemoryClipboard> clipboard = std::make_shared<os::MemoryClipboard>();
  std::shared_ptr<stores::HistoryManager> history;

  CopyRig() {
    stores::HistoryManagerOptions options;
    options.data_dir = dir.path();
    history = stores::HistoryManager::create(options).value();
    app.manage(history);
    auto facilities = std::make_shared<insertion::InsertionFacilities>();
    facilities->clipboard = clipboard;
    app.manage(facilities);
    // Gives the clipboard known content without adding to writes(), which stays empty until the
    // code under test writes.
    clipboard->set_text("before");
  }
  void add(std::int64_t timestamp, const std::string& text, std::optional<std::string> processed) {
    // ASSERT_TRUE returns from this helper only, which is why it must return void; the calling
    // test goes on after a failed insert.
    ASSERT_TRUE(history->save_to_database("", timestamp, "t", text, processed, std::nullopt, std::nullopt,
                                          std::nullopt, std::nullopt)
                    .is_ok());
  }
};

TEST(CopyLastTranscript, CopiesTheNewestEntrysTextPreferringANonNullProcessedText) {
  {
    testing::LogCapture logs;
    CopyRig rig;
    copy_last_transcript(rig.app);
    EXPECT_TRUE(logs.contains("No transcription history entries available for tray copy."));
    EXPECT_EQ(rig.clipboard->text(), "before");
    EXPECT_TRUE(rig.clipboard->writes().empty());
  }
  struct Case {
    const char* name;
    std::optional<std::string> processed;
    std::string expected;
  };
  // Only a missing processed text falls back to the raw one. An empty string is a value and is
  // copied as such, leaving the clipboard text empty.
  const std::vector<Case> cases{{"no processed text", std::nullopt, "newest raw"},
                                {"processed text", std::string("newest processed"), "newest processed"},
                                {"empty processed text is still copied", std::string(""), ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    CopyRig rig;
    // The newest timestamp is inserted second, so picking the last row written would give "middle"
    // and picking the first would give "older".
    rig.add(100, "older", std::string("older processed"));
    rig.add(300, "newest raw", c.processed);
    rig.add(200, "middle", std::nullopt);
    copy_last_transcript(rig.app);
    // Comparing the whole list also proves that there was exactly one write; the prefix records
    // its kind.
    EXPECT_EQ(rig.clipboard->writes(), std::vector<std::string>{"text:" + c.expected});
    EXPECT_TRUE(logs.contains("Copied last transcript to clipboard via tray."));
  }
  testing::LogCapture logs;
  CopyRig rig;
  rig.add(1, "x", std::nullopt);
  rig.clipboard->fail(os::MemoryClipboard::Op::WriteText, "clipboard owner vanished");
  copy_last_transcript(rig.app);
  EXPECT_TRUE(logs.contains("Failed to copy last transcript to clipboard: clipboard owner vanished"));
  std::filesystem::remove(rig.history->db_path());
  // A folder at the database path makes the next fetch fail before the clipboard is involved, so
  // the message differs from the one above.
  std::filesystem::create_directories(rig.history->db_path());
  copy_last_transcript(rig.app);
  EXPECT_TRUE(logs.contains("Failed to fetch last transcription entry: "));
}

}  // namespace
}  // namespace brindlow::tray
