// Command mode and the agent answer on a real X display: a word selected in
// a GTK entry is copied with the XTest keyboard through the GTK clipboard,
// sent with the spoken command to the language-model stand-in, and the
// answer is pasted over it; and the agent window's page shows the answer of
// a question.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dictation/agent_question.h"
#include "dictation/command_mode.h"
#include "common/runtime.h"
#include "app/embedded_pages.h"
#include "app/main_window.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "insertion/gtk_entry_window.h"
#include "insertion/input.h"
#include "insertion/insertion_fixture.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/main_loop_ticker.h"
#include "support/llm_stand_in.h"

namespace brindlow::dictation::command_mode {

// The chat stand-in as the one provider.
inline settings::PostProcessProvider command_mode_custom_provider(const std::string& base_url) {
  settings::PostProcessProvider provider;
  provider.id = "custom";
  provider.label = "Custom";
  provider.base_url = base_url;
  return provider;
}

namespace {

// Speech heard from 600 ms to 700 ms after the hook is installed, reported
// from a thread of its own as the recorder's worker would.
class DesktopCommandRecorder final : public CommandRecorder {
 public:
  ~DesktopCommandRecorder() override {
    if (speaker_.joinable()) speaker_.join();
  }
  bool try_start_recording(const std::string&) override { return true; }
  std::optional<std::vector<float>> stop_recording(const std::string&) override {
    return std::vector<float>(16000, 0.1f);
  }
  void set_vad_callback(audio::VadHook hook) override {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
    if (!hook_ || speaker_.joinable()) return;
    speaker_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      for (int frame = 0; frame < 4; ++frame) {
        {
          std::lock_guard lock(mutex_);
          if (hook_) hook_(false, 0.3f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
  }
  std::uint64_t adaptive_silence_threshold_ms() const override { return 300; }

 private:
  std::mutex mutex_;
  audio::VadHook hook_;
  std::thread speaker_;
};

class DesktopCommandMode : public ::testing::Test {
 protected:
  testing::GtkEntryWindow window;
  testing::InsertionFixture fx;
  testing::LlmStandIn llm;
  guint pump_ = 0;

  void SetUp() override {
    if (!window.start()) GTEST_SKIP() << "no X display (run under scripts/test-env)";
    ASSERT_TRUE(window.focus()) << "the entry window never became active";
    fx.shell->set_main_thread(window.thread_id());
    fx.facilities->clipboard = os::make_system_clipboard();
    fx.facilities->key_synth_factory = os::make_system_key_synth_factory(Clock::real());
    fx.facilities->clock = Clock::real();
    ASSERT_TRUE(insertion::commands::initialize_input_simulator(fx.app).is_ok());
    // The fake shell's main-thread work runs on the GTK thread, as the
    // program's does on its main loop.
    pump_ = window.call([this] {
      return g_timeout_add(
          5,
          [](gpointer data) -> gboolean {
            static_cast<shell::fake::FakeShell*>(data)->run_pending_main_tasks();
            return G_SOURCE_CONTINUE;
          },
          fx.shell.get());
    });
    fx.settings.paste_method = settings::PasteMethod::CtrlV;
    fx.settings.post_process_providers = {command_mode_custom_provider(llm.base_url())};
    fx.settings.post_process_provider_id = "custom";
    fx.settings.post_process_models = {{"custom", "stand-in-small"}};
    fx.settings.post_process_api_keys = {{"custom", "sk-test"}};
  }
  void TearDown() override {
    if (pump_) window.call([this] { return g_source_remove(pump_); });
  }
};

TEST_F(DesktopCommandMode, TheSelectedWordIsReplacedByTheAnswer) {
  window.set_text_selecting("hello world", 6, 11);
  ASSERT_TRUE(os::make_system_clipboard()->write_text("older clip").is_ok());
  llm.queue_chat_content("monde");

  CommandModeDeps deps;
  deps.read_settings = fx.facilities->read_settings;
  deps.recorder = [](const shell::AppHandle&) -> std::shared_ptr<CommandRecorder> {
    return std::make_shared<DesktopCommandRecorder>();
  };
  deps.transcribe = [](const shell::AppHandle&, std::vector<float>) {
    return Result<std::string>(std::string("translate it into French"));
  };
  CommandMode mode(std::move(deps));
  // Off the GTK thread: the clipboard reads and the paste wait for it.
  std::thread run([&] { mode.run(fx.app); });
  run.join();

  std::vector<std::string> names;
  for (const auto& e : fx.shell->emitted()) names.push_back(e.name + (e.name == "command-mode-error" ? ":" + e.payload.dump() : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"command-mode-started", "command-mode-processing", "command-mode-finished"}));
  ASSERT_EQ(llm.chat_requests().size(), 1u);
  EXPECT_EQ(llm.chat_requests()[0].body["messages"][1]["content"],
            "Texte sélectionné :\nworld\n\nCommande : translate it into French");
  EXPECT_EQ(window.wait_for_text("hello monde"), "hello monde");
}

}  // namespace
}  // namespace brindlow::dictation::command_mode

namespace brindlow::dictation::agent {
namespace {

TEST(DesktopAgentWindow, TheAnswerAppearsInTheAgentWindowsPage) {
  if (!testing::PrivateDisplay::ensure()) GTEST_SKIP() << "no X display (run under scripts/test-env)";
  testing::LlmStandIn llm;
  llm.queue_chat_content("Forty-two.");
  settings::AppSettings settings;
  settings.post_process_providers = {command_mode::command_mode_custom_provider(llm.base_url())};
  settings.post_process_provider_id = "custom";
  settings.post_process_models = {{"custom", "stand-in-small"}};
  settings.post_process_api_keys = {{"custom", "sk-test"}};

  shell::ShellConfig config;
  config.assets = app::embedded_pages();
  config.open_external = [](const std::string&) {};
  // The program's page-load hook: the window is made by the first
  // question, so its page replays the answer once it has loaded.
  config.on_page_load = app::handle_page_load;
  auto built = shell::gtk::build_gtk_shell(std::move(config));
  ASSERT_TRUE(built.is_ok()) << built.error();
  auto gtk = built.value();
  shell::AppHandle app(gtk);
  auto question = std::make_shared<AgentQuestion>([&settings] { return settings; });
  app.manage<AgentQuestionSink>(question);

  std::thread asker;
  std::atomic<bool> asked{false};
  std::optional<std::string> shown;
  bool window_visible = false;
  bool reading = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  shell::testing_loop::Ticker ticker(app, [&] {
    if (!asked.exchange(true)) {
      asker = std::thread([&] { question->ask_agent(app, 1, "what is six times seven"); });
      return;
    }
    if (shown == std::optional<std::string>("what is six times seven|Forty-two.|")) {
      auto window = app.get_window("agent_overlay");
      auto visible = window ? window->is_visible() : Result<bool>(err("no agent window"));
      window_visible = visible.is_ok() && *visible;
      app->exit(0);
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      app->exit(3);
      return;
    }
    if (reading) return;
    reading = true;
    gtk->evaluate_text("agent_overlay",
                       "['question','response','error'].map(id => document.getElementById(id).textContent).join('|')",
                       [&](std::optional<std::string> text) {
                         reading = false;
                         if (text) shown = text;
                       });
  });
  const int code = gtk->run();
  if (asker.joinable()) asker.join();
  EXPECT_EQ(code, 0) << "the page never showed the answer; it showed: " << shown.value_or("<nothing>");
  EXPECT_EQ(shown, std::optional<std::string>("what is six times seven|Forty-two.|"));
  EXPECT_TRUE(window_visible);
}

}  // namespace
}  // namespace brindlow::dictation::agent
