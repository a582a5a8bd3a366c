// The diagnostics file and the support package, read back by outside
// readers: Python's json and zipfile modules and zipinfo. Every test runs
// with a time zone west of UTC, where a date taken through local time would
// show on the archive's entries.
#include "commands/diagnostics/commands.h"
#include "command_kit/command_declaration.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>

#include "settings/settings_access.h"
#include "common/log_sinks.h"
#include "common/unicode.h"
#include "app/command_registry.h"
#include "app/setup_env.h"
#include "os/fake/memory_secret_store.h"
#include "security/user_json_path.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "settings/copies.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/settings_store_rig.h"
#include "app/listed_command.h"

namespace brindlow::app {
namespace {

namespace fs = std::filesystem;
using shell::CommandAnswer;

const char* const WEST_OF_UTC = "America/New_York";
const char* const ZIPINFO = "/usr/bin/zipinfo";

// Prints, as JSON, what zipfile sees: testzip's verdict and, per entry in
// order, the name, method, date, system, mode, extra bytes, flags and the
// content in hex.
const char* const ZIP_READER = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = [{"name": i.filename, "compress_type": i.compress_type, "date_time": list(i.date_time),
                "create_system": i.create_system, "mode": i.external_attr >> 16, "extra": i.extra.hex(),
                "utf8": bool(i.flag_bits & 0x800), "data": z.read(i).hex()} for i in z.infolist()]
    print(json.dumps({"bad": z.testzip(), "entries": entries}))
)";

std::string hex_of(const std::string& bytes) {
  static const char* const DIGITS = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(DIGITS[c >> 4]);
    out.push_back(DIGITS[c & 15]);
  }
  return out;
}

void set_modified(const fs::path& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class DiagnosticsExportTest : public ::testing::Test {
 protected:
  DiagnosticsExportTest() {
    const char* zone = std::getenv("TZ");
    saved_zone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", WEST_OF_UTC, 1);
    ::tzset();
    fs::create_directories(paths.downloads_dir);
    fs::create_directories(paths.data_dir);
    fs::create_directories(paths.log_dir);
    store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(paths, secure, clock));
    settings::install_settings_store(app, store);
  }
  ~DiagnosticsExportTest() override {
    if (saved_zone_) {
      ::setenv("TZ", saved_zone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  CommandAnswer run(const std::string& name, nlohmann::json payload) {
    return testing::run_listed_command(command_kit::entries_of(commands::diagnostics::declarations(), paths), name, std::move(payload), app);
  }

  CommandAnswer export_package(const fs::path& target, const std::string& report) {
    return run("export_support_package", {{"path", target.string()}, {"supportReport", report}});
  }

  nlohmann::json read_zip(const fs::path& archive) {
    const auto result = testing::run_process({"/usr/bin/python3", "-c", ZIP_READER, archive.string()},
                                             {.env = {{"TZ", WEST_OF_UTC}}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.exit_code == 0 ? nlohmann::json::parse(result.out) : nlohmann::json::object();
  }

  static std::vector<std::string> names_of(const nlohmann::json& zip) {
    std::vector<std::string> names;
    for (const auto& e : zip["entries"]) names.push_back(e["name"]);
    return names;
  }

  void add_log(const std::string& name, std::time_t modified, const std::string& content = "") {
    const fs::path path = paths.log_dir / name;
    testing::write_file(path, content.empty() ? "log of " + name + "\n" : content);
    set_modified(path, modified);
  }

  testing::TempDir dir;
  AppPaths paths = AppPaths::under_root(dir.path());
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<os::MemorySecretStore> backend = std::make_shared<os::MemorySecretStore>();
  std::shared_ptr<security::SecureStore> secure = std::make_shared<security::SecureStore>(backend, clock);
  std::shared_ptr<shell::fake::FakeShell> fake_shell = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake_shell};
  std::shared_ptr<settings::SettingsStore> store;

 private:
  std::optional<std::string> saved_zone_;
};

TEST_F(DiagnosticsExportTest, SnapshotFileIsPrettyJsonInKeyOrderAndReplacesAnOldOne) {
  const fs::path target = paths.downloads_dir / "diagnostics.json";
  testing::write_file(target, std::string(5000, 'x'));
  testing::LogCapture logs;
  const CommandAnswer answer = run("export_runtime_diagnostics", {{"path", " " + target.string() + " "}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.json_text, "null");
  EXPECT_TRUE(logs.contains("Runtime diagnostics exported to " + fs::canonical(target).string()));

  const std::string text = testing::read_file(target);
  EXPECT_EQ(text.rfind("{\n  \"captured_at_ms\": ", 0), 0u) << text.substr(0, 40);
  EXPECT_NE(text.back(), '\n');
  const auto keys = testing::run_process(
      {"/usr/bin/python3", "-c",
       "import json,sys; d=json.load(open(sys.argv[1])); print(len(d), list(d)[0], list(d)[-1])", target.string()});
  EXPECT_EQ(keys.out, "39 captured_at_ms adaptive_machine_profile\n") << keys.err;
  auto back = json::from_text<diagnostics::RuntimeDiagnostics>(text);
  ASSERT_TRUE(back.is_ok()) << back.error();
}

TEST_F(DiagnosticsExportTest, RefusedPathsCreateNothing) {
  const std::vector<std::pair<std::string, nlohmann::json>> calls = {
      {"export_runtime_diagnostics", {{"path", (paths.downloads_dir / "d.JSON").string()}}},
      {"export_runtime_diagnostics", {{"path", (paths.downloads_dir / "new" / "d.json").string()}}},
      {"export_support_package", {{"path", (paths.downloads_dir / "p.json").string()}, {"supportReport", "r"}}},
  };
  const std::vector<std::string> messages = {
      "Path for diagnostics export must point to a .json file",
      "Failed to resolve parent directory for diagnostics export '" + (paths.downloads_dir / "new").string() +
          "': No such file or directory (os error 2)",
      "Path for support package export must point to a .zip file",
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const CommandAnswer answer = run(calls[i].first, calls[i].second);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, messages[i]);
  }
  EXPECT_TRUE(fs::is_empty(paths.downloads_dir));
}

// An export written over a store of the data folder would be read back as
// that store at the next start (an emptied dictionary, settings on defaults).
TEST_F(DiagnosticsExportTest, AnExportOntoTheApplicationsOwnFilesIsRefusedAndLeavesThemAsTheyWere) {
  fs::create_directories(paths.data_dir / "models");
  const std::vector<fs::path> own = {paths.data_dir / "settings_store.json", paths.data_dir / "dictionary.json",
                                     paths.data_dir / "adaptive_vocabulary.json",
                                     paths.data_dir / "correction_counts.json", paths.data_dir / "models" / "new.json"};
  for (const auto& file : own) {
    SCOPED_TRACE(file.string());
    if (file.parent_path() == paths.data_dir) testing::write_file(file, "{\"kept\": true}");
    const CommandAnswer answer = run("export_runtime_diagnostics", {{"path", file.string()}});
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, "Path for diagnostics export must not replace one of the application's own files");
    if (file.parent_path() == paths.data_dir) {
      EXPECT_EQ(testing::read_file(file), "{\"kept\": true}");
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }
  // A file of the person's own in the data folder may still be written.
  const CommandAnswer mine = run("export_runtime_diagnostics", {{"path", (paths.data_dir / "mine.json").string()}});
  EXPECT_TRUE(mine.ok) << mine.error;
}

TEST_F(DiagnosticsExportTest, PackageHoldsTheFiveNewestLogsWithFixedEntryMetadata) {
  // Seven log files, the newest under a non-ASCII name; a folder, a link
  // and a FIFO newer than all of them are not log files.
  const std::time_t base = 1'700'000'000;
  for (int i = 0; i < 6; ++i) add_log("app-" + std::to_string(i) + ".log", base + i * 60);
  add_log("journal-\xc3\xa9t\xc3\xa9.log", base + 1000, std::string("\x00\xff binary", 9));
  fs::create_directories(paths.log_dir / "old");
  fs::create_symlink(paths.log_dir / "app-0.log", paths.log_dir / "newest-link.log");
  ASSERT_EQ(::mkfifo((paths.log_dir / "pipe.log").c_str(), 0600), 0);
  for (const char* other : {"old", "newest-link.log", "pipe.log"}) set_modified(paths.log_dir / other, base + 5000);
  ASSERT_TRUE(secure->set_cloud_transcription_api_key("groq", "gsk-secret-key").is_ok());

  const fs::path target = paths.downloads_dir / "support.zip";
  testing::write_file(target, "an older file at the path");
  testing::LogCapture logs;
  const CommandAnswer answer = export_package(target, "Dictation stops after 3 s.\nDétails: none");
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(logs.contains("Support package exported to " + fs::canonical(target).string()));

  const nlohmann::json zip = read_zip(target);
  EXPECT_TRUE(zip["bad"].is_null());
  EXPECT_EQ(names_of(zip), (std::vector<std::string>{
                               "diagnostics/runtime-diagnostics.json", "support/support-report.txt",
                               "diagnostics/public-settings.json", "logs/journal-\xc3\xa9t\xc3\xa9.log",
                               "logs/app-5.log", "logs/app-4.log", "logs/app-3.log", "logs/app-2.log"}));
  for (const auto& e : zip["entries"]) {
    SCOPED_TRACE(e["name"].get<std::string>());
    EXPECT_EQ(e["compress_type"], 8);
    EXPECT_EQ(e["date_time"], nlohmann::json::parse("[1980, 1, 1, 0, 0, 0]"));
    EXPECT_EQ(e["create_system"], 3);
    EXPECT_EQ(e["mode"], 0100644);
    EXPECT_EQ(e["extra"], "");
    EXPECT_EQ(e["utf8"], e["name"].get<std::string>().find('\xc3') != std::string::npos);
  }
  const auto& entries = zip["entries"];
  EXPECT_EQ(entries[1]["data"], hex_of("Dictation stops after 3 s.\nDétails: none"));
  const std::string settings_json = *settings::settings_shape_pretty_json(settings::get_public_settings(*store));
  EXPECT_EQ(entries[2]["data"], hex_of(settings_json));
  EXPECT_EQ(settings_json.find("gsk-secret-key"), std::string::npos);
  EXPECT_EQ(entries[3]["data"], hex_of(std::string("\x00\xff binary", 9)));
  EXPECT_EQ(entries[4]["data"], hex_of("log of app-5.log\n"));
  const std::string snapshot_hex = entries[0]["data"];
  EXPECT_EQ(snapshot_hex.rfind(hex_of("{\n  \"captured_at_ms\": "), 0), 0u);

  if (!fs::exists(ZIPINFO)) GTEST_SKIP() << "zipinfo is missing: scripts/bootstrap installs the unzip package";
  const auto listing = testing::run_process({ZIPINFO, target.string()}, {.env = {{"TZ", WEST_OF_UTC}}});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  std::size_t lines = 0;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-rw", 0) != 0 && line.rfind("?rw", 0) != 0 && line.find(" unx ") == std::string::npos) continue;
    ++lines;
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind("-rw-r--r--", 0), 0u);
    EXPECT_NE(line.find(" unx "), std::string::npos);
    EXPECT_NE(line.find(" defN 80-Jan-01 00:00 "), std::string::npos);
    // The text/binary mark is followed by '-': no extra field, no data
    // descriptor.
    EXPECT_TRUE(line.find(" b- defN") != std::string::npos || line.find(" t- defN") != std::string::npos);
  }
  EXPECT_EQ(lines, 8u) << listing.out;
}

TEST_F(DiagnosticsExportTest, EmptyLogFolderAndEmptyReportGiveThreeEntries) {
  const fs::path target = paths.downloads_dir / "empty.zip";
  ASSERT_TRUE(export_package(target, "").ok);
  const nlohmann::json zip = read_zip(target);
  EXPECT_EQ(names_of(zip), (std::vector<std::string>{"diagnostics/runtime-diagnostics.json",
                                                     "support/support-report.txt",
                                                     "diagnostics/public-settings.json"}));
  EXPECT_EQ(zip["entries"][1]["data"], "");
}

TEST_F(DiagnosticsExportTest, NonUtf8LogNameIsSkippedWithAWarning) {
  add_log("a.log", 1'700'000'000);
  const std::string bad = "bad-\xff.log";
  add_log(bad, 1'700'000'100);
  add_log("b.log", 1'700'000'050);
  testing::LogCapture logs;
  const fs::path target = paths.downloads_dir / "p.zip";
  ASSERT_TRUE(export_package(target, "r").ok);
  EXPECT_TRUE(logs.contains("[export] Skipping log file with non-UTF-8 name: " + (paths.log_dir / bad).string()));
  const auto names = names_of(read_zip(target));
  EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()),
            (std::vector<std::string>{"logs/b.log", "logs/a.log"}));
}

TEST_F(DiagnosticsExportTest, MissingLogFolderFailsAfterTheFirstThreeEntries) {
  fs::remove_all(paths.log_dir);
  const fs::path target = paths.downloads_dir / "p.zip";
  const CommandAnswer answer = export_package(target, "r");
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Failed to read log directory '" + paths.log_dir.string() +
                              "': No such file or directory (os error 2)");
  EXPECT_EQ(names_of(read_zip(target)).size(), 3u);
}

TEST_F(DiagnosticsExportTest, ArchiveIsNeverWrittenThroughALink) {
  testing::write_file(dir / "victim.txt", "keep");
  fs::create_symlink(dir / "victim.txt", paths.downloads_dir / "p.zip");
  const CommandAnswer answer = export_package(paths.downloads_dir / "p.zip", "r");
  EXPECT_EQ(answer.error, "Path for support package export must not be a symbolic link");
  EXPECT_EQ(testing::read_file(dir / "victim.txt"), "keep");
}


// Prints every entry of the archive as its name and then its text.
const char* const ZIP_TEXT = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print("== " + i.filename)
        print(z.read(i).decode("utf-8", "replace"))
)";

// A day of use through the page's own messages, with the running program's
// commands, settings store and log file; then the support package, which
// must hold none of the texts the person put in, while saying how the
// settings are shaped.
TEST(SupportPackagePrivacy, ADayOfDictionarySnippetsAndFailedCommandsLeavesNoneOfThePersonsWords) {
  testing::TempDir dir;
  SetupEnvironment env = test_setup_environment(dir.path());
  auto clock = std::make_shared<testing::FakeClock>();
  auto secure = std::make_shared<security::SecureStore>(std::make_shared<os::MemorySecretStore>(), clock);
  auto store = std::make_shared<settings::SettingsStore>(testing::settings_store_context(env.paths, secure, clock));
  env.settings = settings::store_settings_access(store);
  fs::create_directories(env.paths.log_dir);
  const auto saved_sinks = logging::installed_sinks();
  auto sinks = saved_sinks;
  sinks.push_back(std::make_shared<logging::FileSink>(env.paths.log_dir / logging::LOG_FILE_NAME));
  logging::install_sinks(sinks);

  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  {
    EndsApp ends{*fake};
    ASSERT_TRUE(setup_app(app, SetupFlags{}, env).is_ok());
    settings::install_settings_store(app, store);
    command_kit::CommandDispatcher dispatcher{app, &runtime, registered_commands(env.paths)};
    fake->set_command_handler([&](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });

    int id = 0;
    const auto page_call = [&](const std::string& name, const nlohmann::json& args) {
      nlohmann::json message{{"kind", "invoke"}, {"id", ++id}, {"name", name}, {"args", args}, {"key", "k"}};
      auto answer = fake->post_bridge_message(message.dump(), "main", std::chrono::seconds(20));
      EXPECT_TRUE(answer) << name;
      return answer.value_or(CommandAnswer{});
    };
    const auto succeeds = [&](const std::string& name, const nlohmann::json& args) {
      auto answer = page_call(name, args);
      EXPECT_TRUE(answer.ok) << name << ": " << answer.error;
    };
    const auto fails_quoting = [&](const std::string& name, const nlohmann::json& args, const std::string& word) {
      auto answer = page_call(name, args);
      EXPECT_FALSE(answer.ok) << name;
      // The page still tells the person exactly what failed.
      EXPECT_NE(answer.error.find(word), std::string::npos) << name << ": " << answer.error;
    };

    succeeds("add_dictionary_entry", {{"from", "Hildegarde"}, {"to", "Hildegarde Moreau"}});
    fails_quoting("add_dictionary_entry", {{"from", "Hildegarde"}, {"to", "Hilde"}}, "ildegarde");
    succeeds("import_dictionary", {{"json", R"([{"from":"Brontasaur","to":"Brontosaurus"},{"from":"hildegarde","to":"x"}])"},
                                   {"replace", false}});
    succeeds("add_voice_snippet", {{"trigger", "my home address"}, {"expansion", "12 Rue des Lilas, Lyon"}});
    fails_quoting("add_voice_snippet", {{"trigger", "my home address"}, {"expansion", "elsewhere"}}, "my home address");
    succeeds("update_custom_words", {{"words", {"Quenelleworks", "Zyphorin"}}});
    succeeds("add_post_process_prompt", {{"name", "Recap for Aurelio"}, {"prompt", "Summarise the call with Aurelio"}});
    succeeds("create_note", {{"title", "Letter to Ysolde"}, {"content", "Dear Ysolde, the orchard"}});
    (void)page_call("set_selected_microphone", {{"deviceName", "Ximena's studio microphone"}});

    const fs::path target = env.paths.downloads_dir / "support.zip";
    fs::create_directories(target.parent_path());
    succeeds("export_support_package", {{"path", target.string()}, {"supportReport", ""}});
    fake->set_command_handler(nullptr);
    runtime.shutdown();

    logging::flush_all();
    const auto read = testing::run_process({"/usr/bin/python3", "-c", ZIP_TEXT, target.string()});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const std::string package = read.out;
    EXPECT_NE(package.find("== logs/brindlow.log"), std::string::npos);
    EXPECT_NE(package.find("[command] add_voice_snippet failed: an error of"), std::string::npos) << package;
    const std::string lowered = unicode::ascii_lower(package);
    for (const std::string word : {"Hildegarde", "Moreau", "Brontasaur", "Brontosaurus", "my home address",
                                   "Rue des Lilas", "Quenelleworks", "Zyphorin", "Aurelio", "Ysolde", "orchard",
                                   "Ximena"}) {
      EXPECT_EQ(lowered.find(unicode::ascii_lower(word)), std::string::npos) << "the package holds \"" << word << "\"";
    }

    // The settings keep their shape: the two custom words as their lengths,
    // the snippet's texts as theirs, the switches and choices as they are.
    const auto at = package.find("== diagnostics/public-settings.json");
    ASSERT_NE(at, std::string::npos);
    const auto start = package.find('\n', at) + 1;
    const auto shape = nlohmann::ordered_json::parse(package.substr(start, package.find("\n== ", start) - start));
    EXPECT_EQ(shape["custom_words"], nlohmann::json::parse("[13,8]"));
    EXPECT_EQ(shape["voice_snippets"][0]["trigger"], 15);
    EXPECT_EQ(shape["voice_snippets"][0]["expansion"], 22);
    EXPECT_EQ(shape["paste_method"], "ctrl_v");
    EXPECT_EQ(shape["push_to_talk"], false);
    EXPECT_TRUE(shape["bindings"].contains("transcribe"));
  }
  logging::install_sinks(saved_sinks);
}

}  // namespace
}  // namespace brindlow::app
