// Each section of the desktop page in the built program's own WebKit, end
// to end: a control used as a person uses it, the command it sends through
// the bridge to the real core, what the core stored (the settings file, the
// history database, the dictionary and feedback files, the clipboard, the
// sound server), and what the page shows afterwards. The scripts reach the
// page through the test-only preloaded library of tests/app/page_driver;
// the controls that need a real person's gesture (the clipboard, the file
// chooser) get a real pointer click on the test display.
//
// Each section's test starts the program once and goes through its
// controls, so a failure names its section. The dictionary's file is chosen
// under a window manager on an X server of the test's own, as on a desktop:
// without one the chooser's typed location is never taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/desktop_program.h"
#include "support/first_dictation_standin.h"
#include "support/page_driver.h"
#include "support/private_x_server.h"
#include "support/sqlite_cli.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/window_manager.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::BackgroundProgram;
using testing::PageDriver;

constexpr const char* SECTIONS_MODEL_ID = "parakeet-tdt-0.6b-v3-multilingual";

// A JavaScript string literal of `text` (JSON's quoting is JavaScript's).
std::string js(const std::string& text) { return nlohmann::json(text).dump(); }

// The loudest sample of 16-bit audio after a WAV header; zero for silence
// (the null sink's monitor gives exact zeros while nothing plays).
int loudest_sample(const fs::path& wav) {
  const std::string bytes = testing::read_file(wav);
  int loudest = 0;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    loudest = std::max(loudest, std::abs(static_cast<int>(value)));
  }
  return loudest;
}

// $DISPLAY names `display` for the program and the tools the test starts,
// until the end of the scope.
class DisplayFor {
 public:
  explicit DisplayFor(const std::string& display) {
    if (const char* old = std::getenv("DISPLAY")) before_ = old;
    ::setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayFor() {
    if (before_) ::setenv("DISPLAY", before_->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  DisplayFor(const DisplayFor&) = delete;
  DisplayFor& operator=(const DisplayFor&) = delete;

 private:
  std::optional<std::string> before_;
};

class DesktopSectionsInTheProgram : public testing::DesktopProgramTest {
 protected:
  void SetUp() override {
    require_desktop({"/usr/bin/xdotool", "/usr/bin/xclip", "/usr/bin/sqlite3", "/usr/bin/parecord"});
    if (IsSkipped()) return;
    if (!PageDriver::available()) GTEST_SKIP() << "the page driver library was not built";
  }

  // Starts the program with the driver preloaded; true once the page has
  // reported ready and its window is shown.
  bool start(const std::map<std::string, std::optional<std::string>>& extra = {}) {
    auto env = program_env();
    for (const auto& [name, value] : driver.environment()) env[name] = value;
    for (const auto& [name, value] : extra) env[name] = value;
    program = std::make_unique<BackgroundProgram>(std::vector<std::string>{BRINDLOW_EXECUTABLE, "--debug"}, env,
                                                  program_output());
    // The window is shown once the page has reported ready. A search may
    // fail while a window it looks at goes away (the chooser, a menu), so
    // it is asked until it names the window.
    // On a machine loaded well past its cores the web process alone has
    // been seen to take half a minute to start loading the page.
    if (!testing::wait_for([&] { return log_has("Frontend reported ready"); }, 180s)) return false;
    return testing::wait_for(
        [&] {
          auto found = testing::run_process({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Brindlow$"});
          if (found.exit_code != 0 || found.out.empty()) return false;
          window = found.out.substr(0, found.out.find('\n'));
          return true;
        },
        30s);
  }

  // In Workspace, "cube ernest" typed in as heard and "Kubernetes" as
  // written; the dictionary's file, once it holds the entry.
  fs::path add_typed_dictionary_entry() {
    const fs::path dictionary = paths.data_dir / "dictionary.json";
    page("await t.section('workspace');"
         "t.fill(t.field('New entry: heard'), 'cube ernest'); t.fill(t.field('New entry: written as'), 'Kubernetes');"
         "t.click(t.button('Add', t.field('New entry: heard').closest('.group')));");
    EXPECT_TRUE(testing::wait_for(
        [&] { return testing::read_file(dictionary).find("Kubernetes") != std::string::npos; }, 30s))
        << testing::read_file(dictionary) << diagnostics();
    return dictionary;
  }

  // Runs `body` in the main page (with the helpers `t`); a failed script
  // fails the test with the page's and the program's word on it.
  std::string page(const std::string& body) {
    const testing::PageAnswer answer = driver.in_main_page(body);
    EXPECT_TRUE(answer.ok) << answer.text << diagnostics();
    return answer.ok ? answer.text : "";
  }

  // A real click of the pointer on the control `element` (a JavaScript
  // expression) finds: for what a page may do only on a person's gesture.
  void pointer_click(const std::string& element) {
    const std::string at = page("return t.where(" + element + ");");
    const auto space = at.find(' ');
    ASSERT_NE(space, std::string::npos) << at;
    ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", window}).exit_code, 0);
    auto clicked = testing::run_process({"/usr/bin/xdotool", "mousemove", "--window", window, at.substr(0, space),
                                         at.substr(space + 1), "click", "1"});
    ASSERT_EQ(clicked.exit_code, 0) << clicked.err;
  }

  static std::string clipboard() {
    return testing::run_process({"/usr/bin/xclip", "-selection", "clipboard", "-o"}).out;
  }

  bool stored_becomes(const char* key, const nlohmann::json& value) {
    return testing::wait_for([&] { return stored_value(key) == value; }, 30s);
  }

  void TearDown() override {
    if (program && program->running()) (void)program->stop(SIGTERM, 30s);
    program.reset();
    DesktopProgramTest::TearDown();
  }

  void quit_through_the_page() {
    // The click waits until the script has answered: the program ends on
    // it, and an answer still on its way would be lost with it.
    page("await t.section('settings'); const quit = t.button('Quit Brindlow');"
         "setTimeout(() => t.click(quit), 0);");
    const auto status = program->stop(0, 30s);
    ASSERT_TRUE(status.has_value()) << "the page's Quit did not end the program" << diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << diagnostics();
  }

  PageDriver driver{dir / "page.sock"};
  std::unique_ptr<BackgroundProgram> program;
  std::string window;
};

// A user of the cloud service with a model folder on the disk chooses this
// computer on Get started, and the page shows the model the core took.
TEST_F(DesktopSectionsInTheProgram, GetStartedChoosesThisComputerAndShowsTheModelInUse) {
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::GroqCloud;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  // Get started: the engine, then the model the folder holds.
  page("await t.section('onboarding'); t.click(t.field('On this computer'));");
  EXPECT_TRUE(stored_becomes("transcription_engine_mode", "local")) << stored().dump() << diagnostics();
  // The core took the only complete model at its start; the page says so.
  page("await t.until('the model in use', () => document.body.innerText.includes('Installed and in use.'));");
  EXPECT_EQ(stored_text("selected_model"), SECTIONS_MODEL_ID) << stored().dump();
}

// A person who put a model folder in place while the program runs and then
// dictates without choosing it: the core takes the only model there is, and
// Get started and Dictation show it in use without a restart.
TEST_F(DesktopSectionsInTheProgram, TheModelTheCoreTakesForADictationIsShownInUse) {
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  testing::WindowManager manager(testing::WindowManager::Config::Empty, dir.path());
  ASSERT_TRUE(manager.running()) << "openbox did not take over the screen";
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = "";
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();
  page("await t.section('onboarding'); await t.until('no model', () => document.body.innerText.includes('Not installed.'));");
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  page("await t.until('the model offered', () => t.button('Use this model'));");

  ::kill(program->pid(), SIGUSR2);
  ASSERT_TRUE(testing::wait_for([&] { return log_has("Recording started in"); }, 30s)) << diagnostics();
  page("await t.until('the model in use', () => document.body.innerText.includes('Installed and in use.'));");
  EXPECT_EQ(stored_text("selected_model"), SECTIONS_MODEL_ID) << stored().dump();
  EXPECT_EQ(page("await t.section('dictation'); return t.field('Model').value;"), SECTIONS_MODEL_ID);
  ::kill(program->pid(), SIGUSR2);
}

// Under Wayland the program's own shortcut hears nothing: Get started and
// Dictation name the command to bind the desktop's shortcut to by the
// launcher's whole path (a build run from its folder is on no PATH), and
// that command, run as the desktop would run it, starts a dictation.
TEST_F(DesktopSectionsInTheProgram, TheWaylandNoteNamesACommandThatStartsADictation) {
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  testing::WindowManager manager(testing::WindowManager::Config::Empty, dir.path());
  ASSERT_TRUE(manager.running()) << "openbox did not take over the screen";
  testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.selected_model = SECTIONS_MODEL_ID;
  save_settings(s);
  ASSERT_TRUE(start({{"XDG_SESSION_TYPE", "wayland"}})) << diagnostics();
  const std::string command = std::string(BRINDLOW_EXECUTABLE) + " --toggle-transcription";
  ASSERT_TRUE(fs::path(BRINDLOW_EXECUTABLE).is_absolute());
  for (const char* section : {"onboarding", "dictation"}) {
    EXPECT_EQ(page(std::string("await t.section('") + section + "');"
                   "const code = await t.until('the Wayland note', () => document.querySelector('[data-session=wayland] code'));"
                   "return code.textContent;"),
              command)
        << section;
  }
  auto toggled = testing::run_process({"/bin/sh", "-c", command}, {.env = program_env(), .timeout_seconds = 60});
  EXPECT_EQ(toggled.exit_code, 0) << toggled.out << toggled.err;
  EXPECT_TRUE(testing::wait_for([&] { return log_has("Recording started in"); }, 30s)) << diagnostics();
}

// The sounds on Dictation: a switch and a choice stored and still shown
// after leaving and coming back, and "Play the start sound" heard.
TEST_F(DesktopSectionsInTheProgram, DictationStoresTheSoundsAndPlaysTheStartSound) {
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.audio_feedback = true;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  // Dictation: a switch and a choice go to the store and stay shown.
  page("await t.section('dictation');"
       "t.click(t.field('Play a sound when a recording starts and stops'));"
       "t.fill(t.field('Sounds'), 'pop');");
  EXPECT_TRUE(stored_becomes("audio_feedback", false)) << stored().dump() << diagnostics();
  EXPECT_TRUE(stored_becomes("sound_theme", "pop")) << stored().dump() << diagnostics();
  // The page reads the record again after each change; the read after the
  // second one may still be on its way when the store already holds it, and
  // the section is drawn again when it answers.
  page("await t.section('onboarding'); await t.section('dictation');"
       "await t.until('both choices shown', () =>"
       " !t.field('Play a sound when a recording starts and stops').checked && t.field('Sounds').value === 'pop');");
  EXPECT_EQ(stored().value("sound_theme", ""), "pop") << stored().dump();

  // "Play the start sound" reaches the speakers: the sound server's only
  // output, recorded from its monitor while the button is busy.
  const fs::path heard = dir / "start-sound.wav";
  {
    BackgroundProgram recorder({"/usr/bin/parecord", "--device=vsink.monitor", "--file-format=wav", "--rate=8000",
                                "--channels=1", "--format=s16le", "--latency-msec=50", heard.string()},
                               {}, dir / "parecord.out");
    // Recording once the file grows past its header: the server sends data.
    ASSERT_TRUE(testing::wait_for(
        [&] {
          std::error_code ec;
          return fs::exists(heard, ec) && fs::file_size(heard, ec) > 2048;
        },
        20s))
        << testing::read_file(dir / "parecord.out");
    EXPECT_EQ(loudest_sample(heard), 0) << "the monitor was not silent before the click";
    // The button is busy until the core has played the sound to its end.
    page("const b = t.button('Play the start sound'); t.click(b);"
         "await t.until('the sound played', () => !b.disabled);");
    EXPECT_TRUE(testing::wait_for([&] { return loudest_sample(heard) > 1000; }, 20s))
        << "nothing was heard on the sound server" << diagnostics();
    (void)recorder.stop(SIGINT, 10s);
  }
  EXPECT_TRUE(page("return t.messages().join(' | ');").empty()) << "no failure was reported";
}

// The rewriting switch and the service selector on AI outputs.
TEST_F(DesktopSectionsInTheProgram, AiOutputsStoreTheRewritingAndItsService) {
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  s.post_process_enabled = false;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  // AI outputs: the rewriting switch and the service selector.
  page("await t.section('ai'); t.click(t.field('Rewrite dictations with a language model'));");
  EXPECT_TRUE(stored_becomes("post_process_enabled", true)) << stored().dump() << diagnostics();
  // This build offers one service; the selector still sends the choice.
  const std::string chosen = page(
      "const service = t.field('Service');"
      "const other = [...service.options].find((o) => o.value !== service.value) || service.options[0];"
      "t.fill(service, other.value);"
      "return [other.value, other.textContent];");
  const auto choice = nlohmann::json::parse(chosen, nullptr, false);
  ASSERT_TRUE(choice.is_array()) << chosen;
  const std::string provider = choice[0].get<std::string>();
  const std::string label = choice[1].get<std::string>();
  EXPECT_FALSE(provider.empty());
  EXPECT_TRUE(stored_becomes("post_process_provider_id", provider)) << stored().dump() << diagnostics();
  // The service's own key and model fields follow the choice.
  EXPECT_EQ(page("await t.until('the key of the chosen service', () => t.all('.key-state').find((p) => "
                 "p.textContent === " + js("No key is stored for " + label + ".") + "));"
                 "return t.field(" + js("New API key for " + label) + ").type;"),
            "password");
  EXPECT_EQ(page("return t.field('Service').value;"), provider);
}

// A person with one dictation in the history copies it, exports the history
// and copies the export, and deletes the dictation.
TEST_F(DesktopSectionsInTheProgram, HistoryCopiesExportsAndDeletesADictation) {

  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  save_settings(s);
  const fs::path db = paths.data_dir / "history.db";
  ASSERT_TRUE(start()) << diagnostics();

  // One dictation, written as any SQLite program would write it.
  const std::string said = "The quarterly numbers look good.";
  ASSERT_TRUE(testing::wait_for(
      [&] {
        std::error_code ec;
        return fs::exists(db, ec) &&
               testing::sqlite_cli(db, "SELECT count(*) FROM transcription_history").exit_code == 0;
      },
      30s))
      << diagnostics();
  testing::sqlite_cli_out(db,
                          "INSERT INTO transcription_history (file_name, timestamp, saved, title, transcription_text, "
                          "model_name) VALUES ('brindlow-1.wav', strftime('%s','now'), 0, 'Quarterly', '" +
                              said + "', 'Brindlow Native');");

  // History: Copy gives the shown text; the export holds it and its Copy
  // gives the export; Delete takes the row out of the database.
  page("await t.section('history');"
       "await t.until('the dictation', () => document.querySelector('#section').innerText.includes(" + js(said) +
       "));");
  pointer_click("t.button('Copy')");
  page("await t.message('Copied to the clipboard.');");
  EXPECT_EQ(clipboard(), said);
  page("t.click(t.button('Export the history'));"
       "await t.until('the export', () => t.all('button').some((b) => t.name_of(b) === 'Copy the export'));");
  const std::string shown_export = page("return t.field('Exported history').value;");
  EXPECT_NE(shown_export.find(said), std::string::npos) << shown_export;
  page("document.querySelector('#messages').replaceChildren();");
  pointer_click("t.button('Copy the export')");
  page("await t.message('Copied to the clipboard.');");
  EXPECT_EQ(clipboard(), shown_export);
  page("const ask = t.button('Delete'); const holder = ask.closest('.confirm');"
       "t.click(ask); t.click(t.button('Delete', holder));"
       "await t.message('The dictation was deleted.');");
  EXPECT_EQ(testing::sqlite_cli_out(db, "SELECT count(*) FROM transcription_history"), "0\n");
}

// A person keeps words in the dictionary: one typed, the rest pasted into
// the import field and imported beside it.
TEST_F(DesktopSectionsInTheProgram, WorkspaceDictionaryTakesATypedEntryAndAnImport) {
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  const fs::path dictionary = add_typed_dictionary_entry();
  page("await t.until('the entry listed', () => [...document.querySelectorAll('#section td')].some("
       "(td) => td.textContent === 'Kubernetes'));"
       "t.fill(t.field('Dictionary to import (JSON)'), " +
       js(R"([{"from": "post gress", "to": "PostgreSQL"}, {"from": "engine x", "to": "nginx"}])") +
       ");"
       "t.click(t.button('Import'));"
       "await t.message('the dictionary now holds 3 entries (2 added');");
  const std::string kept = testing::read_file(dictionary);
  for (const char* word : {"Kubernetes", "PostgreSQL", "nginx"}) EXPECT_NE(kept.find(word), std::string::npos) << kept;
}

// The same with the file chosen in the desktop's file chooser. GTK's
// chooser keeps its Open button insensitive until the typed location has
// stood unchanged for 150 ms of its main loop, and a Return in the field
// while Open is insensitive does nothing: pressed straight after the typing
// on a loaded machine, it left the dialog up with the whole path in its
// field. The Return is pressed once the chooser's accessible tree shows the
// path in the field and Open, its default button, sensitive: the state GTK
// itself consults, which nothing later in the dialog takes back.
TEST_F(DesktopSectionsInTheProgram, WorkspaceDictionaryTakesATypedEntryAndAChosenFile) {
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/python3 to read the chooser's state";
  testing::PrivateXServer server;
  ASSERT_TRUE(server.display()) << "Xvfb did not start";
  const DisplayFor display(*server.display());
  testing::WindowManager manager(testing::WindowManager::Config::Empty, dir.path());
  ASSERT_TRUE(manager.running()) << "openbox did not take over the screen";
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  // Workspace: an entry typed in, then a file chosen in the system's file
  // chooser and imported beside it.
  const fs::path dictionary = add_typed_dictionary_entry();

  const fs::path chosen = dir / "team-words.json";
  testing::write_file(chosen, R"([{"from": "post gress", "to": "PostgreSQL"}, {"from": "engine x", "to": "nginx"}])");
  // The list is drawn again after the addition: the button below it has
  // moved by then.
  page("await t.until('the entry listed', () => [...document.querySelectorAll('#section td')].some("
       "(td) => td.textContent === 'Kubernetes'));");
  pointer_click("t.button('Choose a file…')");
  // The chooser is the desktop's own dialog: its location field takes a
  // typed path, as a person would type it.
  std::string chooser;
  const bool shown = testing::wait_for(
      [&] {
        auto found = testing::run_process(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^(Open File|Upload File|Select File)"});
        if (found.exit_code != 0 || found.out.empty()) return false;
        chooser = found.out.substr(0, found.out.find('\n'));
        return true;
      },
      30s);
  ASSERT_TRUE(shown) << "no file chooser was shown; the windows are:\n"
                     << testing::run_process({"/bin/sh", "-c",
                                              "for w in $(xdotool search --onlyvisible --name .); do "
                                              "xdotool getwindowname $w; done"})
                            .out
                     << diagnostics();
  ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", chooser}).exit_code, 0);
  ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+l"}).exit_code, 0);
  ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "type", "--delay", "20", chosen.string()}).exit_code, 0);
  testing::ProcessResult ready;
  const bool takes_return = testing::wait_for(
      [&] {
        ready = testing::run_process(
            {"/usr/bin/python3", (fs::path(BRINDLOW_SOURCE_DIR) / "tests/app/file_chooser_ready.py").string(),
             std::to_string(program->pid()), chosen.string()});
        return ready.exit_code == 0 || ready.exit_code == 2;
      },
      120s);
  ASSERT_TRUE(takes_return && ready.exit_code == 0)
      << "the chooser never showed the path with Open sensitive: " << ready.out << ready.err << diagnostics();
  ASSERT_EQ(testing::run_process({"/usr/bin/xdotool", "key", "Return"}).exit_code, 0);
  page("await t.until('the chosen file', () => document.body.innerText.includes('team-words.json'));"
       "await t.until('its text', () => t.field('Dictionary to import (JSON)').value.includes('PostgreSQL'));"
       "t.click(t.button('Import'));"
       "await t.message('the dictionary now holds 3 entries (2 added');");
  const std::string kept = testing::read_file(dictionary);
  for (const char* word : {"Kubernetes", "PostgreSQL", "nginx"}) EXPECT_NE(kept.find(word), std::string::npos) << kept;

  program.reset();
}

// A log-out's SIGTERM while History's file chooser waits for the person: the
// dialog closes as cancelled and the program ends within the quit's bound,
// with no work left waiting on a dialog the ended loop could not answer.
TEST_F(DesktopSectionsInTheProgram, AQuitWithHistorysFileChooserOpenEndsWithinItsBound) {
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  testing::PrivateXServer server;
  ASSERT_TRUE(server.display()) << "Xvfb did not start";
  const DisplayFor display(*server.display());
  testing::WindowManager manager(testing::WindowManager::Config::Empty, dir.path());
  ASSERT_TRUE(manager.running()) << "openbox did not take over the screen";
  save_settings(settings::get_default_settings());
  ASSERT_TRUE(start()) << diagnostics();

  page("await t.section('history');");
  pointer_click("t.button('Choose a recording\u2026')");
  const bool shown = testing::wait_for(
      [&] {
        auto found = testing::run_process(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Choose a recording to transcribe$"});
        return found.exit_code == 0 && !found.out.empty();
      },
      30s);
  ASSERT_TRUE(shown) << "no file chooser was shown" << diagnostics();

  const auto quit_at = std::chrono::steady_clock::now();
  const auto status = program->stop(SIGTERM, 30s);
  const auto took = std::chrono::steady_clock::now() - quit_at;
  ASSERT_TRUE(status.has_value()) << "the program did not end with the chooser open" << diagnostics();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status << diagnostics();
  EXPECT_LT(took, 8s) << diagnostics();
  EXPECT_FALSE(log_has("quitting with work still in flight")) << diagnostics();
}

// The log level, a voice-feedback note, and Quit in Settings and support.
TEST_F(DesktopSectionsInTheProgram, SettingsStoreTheLogLevelAndAFeedbackNoteAndQuit) {
  settings::AppSettings s = settings::get_default_settings();
  s.transcription_engine_mode = settings::TranscriptionEngineMode::Local;
  save_settings(s);
  ASSERT_TRUE(start()) << diagnostics();

  // Settings and support: the log level, and a voice-feedback note.
  page("await t.section('settings'); t.fill(t.field('Log level'), 'warn');");
  EXPECT_TRUE(stored_becomes("log_level", "warn")) << stored().dump() << diagnostics();
  page("await t.until('the feedback summary', () => document.body.innerText.includes('0 feedback entries'));"
       "t.fill(t.field('What I said'), 'Meet me at the quay');"
       "t.fill(t.field('What was written'), 'Meet me at the key');"
       "t.fill(t.field('Notes'), 'said slowly, in the kitchen');"
       "t.click(t.button('Save the feedback'));"
       "await t.message('Feedback saved.');"
       "await t.until('the saved feedback listed', () => document.body.innerText.includes('1 feedback entries') &&"
       "  [...document.querySelectorAll('td')].some((td) => td.textContent === 'Meet me at the quay'));"
       "return t.field('What I said').value;");
  const std::string feedback = testing::read_file(paths.data_dir / "voice-feedback" / "entries.jsonl");
  EXPECT_NE(feedback.find("Meet me at the quay"), std::string::npos) << feedback;
  EXPECT_NE(feedback.find("said slowly, in the kitchen"), std::string::npos) << feedback;

  quit_through_the_page();
}

}  // namespace
}  // namespace brindlow::app
