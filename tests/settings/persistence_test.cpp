/*
 * Runs the settings store over a temporary folder, an in-memory secret store and a fake clock, and
 * checks which record it answers and what it leaves on disk. The rule behind the tests is that a
 * record in the file is believed when a digest kept in the secret store matches it. A typical test
 * saves through one Process, then edits the file or makes the secret store fail, and starts
 * another Process on the same folder and secret store, which stands for a restart because it has
 * nothing in memory. Later tests hold a write open to watch readers and other writers, or follow
 * the keeping state and its listener until a retry saves a held change.
 */
#include "settings/persistence.h"

#include "settings/committed_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

#include "common/json/codec.h"
#include "common/store_file.h"
#include "os/fake/memory_secret_store.h"
#include "security/settings_digest.h"
#include "settings/defaults.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/private_mounts.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "settings_store_scenarios.h"

namespace brindlow::settings {
namespace {

namespace fs = std::filesystem;
using os::MemorySecretStore;
using os::SecretStatus;
using os::SecretStatusKind;
using security::SETTINGS_INTEGRITY_ACCOUNT;
using security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT;
using Op = MemorySecretStore::Op;

// Passes everything to a MemorySecretStore, and throws from writes when armed:
// stands for a failure that unwinds through the persist.
class ThrowingSecretStore final : public os::SecretStore {
 public:
  explicit ThrowingSecretStore(std::shared_ptr<MemorySecretStore> inner) : inner_(std::move(inner)) {}
  os::SecretReadOutcome read(std::string_view account) override { return inner_->read(account); }
  SecretStatus write(std::string_view account, std::string_view data) override {
    // Throws before the inner store is reached, so the digest of the previous write stays as it
    // was.
    if (armed) throw std::runtime_error("secret store exploded");
    return inner_->write(account, data);
  }
  SecretStatus remove(std::string_view account) override { return inner_->remove(account); }
  // Left open to the test, which needs one normal write before the failing one and normal service
  // again afterwards.
  bool armed = false;

 private:
  std::shared_ptr<MemorySecretStore> inner_;
};

using scenarios::Process;

// The folder, the secret store and the clock belong to the fixture and outlive each Process made
// from them. Two calls of start() therefore see the same file and the same digests but share no
// memory, which is what makes the second one a restart.
class SettingsStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<Process> start() { return std::make_unique<Process>(dir.path(), backend, clock); }
  fs::path file() const { return dir.path() / "data" / SETTINGS_STORE_FILE; }
  // Reads the file past the store, so it shows what is really on disk and not what a process
  // remembers. It throws, and so fails the test, when the file is not JSON or has no "settings"
  // member.
  nlohmann::json stored() const { return nlohmann::json::parse(testing::read_file(file())).at("settings"); }
  // The non-ASCII letter and the tab make the digest depend on how text is encoded and escaped.
  // The delay of 321 is the mark by which later checks tell this record from the defaults.
  static AppSettings customised() {
    AppSettings settings = get_default_settings();
    settings.custom_words = {"Zoë", "tab\there"};
    settings.paste_delay_ms = 321;
    return settings;
  }
  // Counts writes of the current digest; those to the account of the previous digest are left out.
  std::size_t digest_writes() const { return backend->call_count(Op::Write, SETTINGS_INTEGRITY_ACCOUNT); }

  testing::TempDir dir;
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<MemorySecretStore> backend = std::make_shared<MemorySecretStore>();
};

TEST_F(SettingsStoreTest, FirstStartStoresDefaultsUnderTheirDigestAndAConformingRecordIsNotRewritten) {
  auto process = start();
  // There is no file yet, so this first read is also what creates it.
  AppSettings first = process->store.get_settings();
  EXPECT_TRUE(first.adaptive_profile_applied);
  EXPECT_EQ(first.bindings, get_default_settings().bindings);

  const nlohmann::json value = stored();
  // The stored object has as many members as the record has fields, so fields still at their
  // defaults are written out too.
  EXPECT_EQ(value.size(), AppSettings::json_record().fields().size());
  // The digest covers the value under "settings", not the text of the file.
  EXPECT_EQ(backend->stored(SETTINGS_INTEGRITY_ACCOUNT), *security::settings_payload_digest(value));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must be read and write for the
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string before = testing::read_file(file());
  // Forgets the calls of the first start, so the count below covers just the two reads that must
  // not write.
  backend->clear_calls();
  EXPECT_EQ(process->store.get_settings(), first);
  EXPECT_EQ(start()->store.get_settings(), first) << "a restart trusts the file";
  EXPECT_EQ(backend->call_count(Op::Write, SETTINGS_INTEGRITY_ACCOUNT), 0u);
  EXPECT_EQ(testing::read_file(file()), before);
}

TEST_F(SettingsStoreTest, PythonReproducesTheDigestOfTheStoreFile) {
  start()->store.write_settings(customised());
  const std::string script =
      "import hashlib, json, sys\n"
      "v = json.load(open(sys.argv[1], encoding='utf-8'))['settings']\n"
      "t = json.dumps(v, sort_keys=True, separators=(',', ':'), ensure_ascii=False)\n"
      "print(hashlib.sha256(t.encode('utf-8')).hexdigest(), end='')\n";
  const auto result = testing::run_process({"/usr/bin/python3", "-c", script, file().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, backend->stored(SETTINGS_INTEGRITY_ACCOUNT));
}

TEST_F(SettingsStoreTest, WhiteSpaceAndMemberOrderDoNotMatterButAChangedMemberDoes) {
  start()->store.write_settings(customised());
  // Same value, written pretty and with the members in reverse order.
  nlohmann::ordered_json reordered = nlohmann::ordered_json::object();
  // nlohmann::json holds its members sorted by name while ordered_json keeps the order of
  // insertion, so inserting the names backwards gives a file whose order really differs.
  const nlohmann::json value = stored();
  std::vector<std::string> names;
  for (auto& [name, member] : value.items()) names.push_back(name);
  for (auto it = names.rbegin(); it != names.rend(); ++it) reordered[*it] = value.at(*it);
  testing::write_file(file(), nlohmann::ordered_json{{"settings", reordered}}.dump(4));
  // The digest is taken from the parsed value, so the four-space indent and the reversed members
  // leave it unchanged.
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, 321u);

  nlohmann::json tampered = stored();
  // The digest in the secret store still belongs to the record with 321, so this one changed
  // number is enough to break the match.
  tampered["paste_delay_ms"] = 322;
  const std::string edited = nlohmann::json{{"settings", tampered}}.dump();
  testing::write_file(file(), edited);
  testing::LogCapture logs;
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_TRUE(logs.contains("Settings integrity check failed; restoring safe defaults"));
  EXPECT_EQ(stored().at("paste_delay_ms"), get_default_settings().paste_delay_ms) << "defaults replace it";
  // The hand-edited file is kept, untouched, under a name that says why.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count();
  // The name ends in the wall clock's milliseconds, which the fake clock makes predictable.
  const fs::path aside = file().string() + ".untrusted-" + std::to_string(ms);
  EXPECT_EQ(testing::read_file(aside), edited);
  EXPECT_TRUE(logs.contains("Kept the untrusted settings as '" + aside.string() + "'"));
  struct stat info {};
  ASSERT_EQ(::stat(aside.c_str(), &info), 0);
  // The copy holds the same user data as the store file, so it must be just as private.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A running process keeps the record it checked until the file changes
// under it: a file signed as ours (a restored backup, another build) is
// taken at the next read, a hand edit is set aside for defaults there, and
// neither is lost to the record kept in memory.
TEST_F(SettingsStoreTest, AFileChangedUnderARunningProcessIsSeenAtTheNextRead) {
  auto process = start();
  process->store.write_settings(customised());
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, 321u);

  nlohmann::json signed_value = stored();
  signed_value["paste_delay_ms"] = 654;
  signed_value["custom_words"] = {"restored", "from", "a", "backup", "of", "a", "longer", "size"};
  // Replacing the digest together with the file is what makes this change count as signed; the
  // later edit leaves the digest alone and is refused.
  backend->put(SETTINGS_INTEGRITY_ACCOUNT, *security::settings_payload_digest(signed_value));
  testing::write_file(file(), nlohmann::json{{"settings", signed_value}}.dump());
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, 654u);
  // The eight words show that the read that does not wait has moved on to the new record as well,
  // and does not answer the one from before the change.
  EXPECT_EQ(read_settings_without_waiting(process->store).custom_words.size(), 8u);

  nlohmann::json edited = stored();
  edited["paste_delay_ms"] = 655;
  const std::string text = nlohmann::json{{"settings", edited}}.dump();
  testing::write_file(file(), text);
  testing::LogCapture logs;
  // The process still had a good record in memory, yet it answers the defaults: the changed file
  // decides, not the remembered copy.
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_TRUE(logs.contains("Settings integrity check failed; restoring safe defaults"));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count();
  EXPECT_EQ(testing::read_file(file().string() + ".untrusted-" + std::to_string(ms)), text);

  // The process's own changes go on from what it now answers.
  process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 7; });
  // The update is saved with a fresh digest, so a new process believes it although the edit before
  // it was refused.
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, 7u);
}

TEST_F(SettingsStoreTest, UntrustedSettingsThatCannotBeSetAsideAreNotOverwritten) {
  start()->store.write_settings(customised());
  nlohmann::json tampered = stored();
  tampered["paste_delay_ms"] = 999;
  const std::string edited = nlohmann::json{{"settings", tampered}}.dump();
  testing::write_file(file(), edited);
  // Every aside name is taken, so the file cannot be moved out of the way.
  testing::occupy_aside_names(
      file(), std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch()).count(),
      "untrusted");
  testing::LogCapture logs;
  // The defaults are still answered, but from memory: with no free name to move the file to,
  // writing them would destroy the user's edited text.
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_TRUE(logs.contains("Untrusted settings could not be set aside"));
  EXPECT_EQ(testing::read_file(file()), edited);
}

TEST_F(SettingsStoreTest, AMissingDigestReplacesTheRecordWithDefaults) {
  start()->store.write_settings(customised());
  // An absent digest is a definite answer from the secret store, unlike a read that fails. The
  // record is therefore replaced here, while the next test, where the read fails, must leave it
  // alone.
  ASSERT_EQ(backend->remove(SETTINGS_INTEGRITY_ACCOUNT).kind, SecretStatusKind::Ok);
  testing::LogCapture logs;
  EXPECT_EQ(start()->store.get_settings().custom_words, get_default_settings().custom_words);
  EXPECT_TRUE(logs.contains("Rejecting settings with no protected integrity digest"));
  // The defaults get a digest of their own, without which the next start would reject them in
  // turn.
  EXPECT_TRUE(backend->stored(SETTINGS_INTEGRITY_ACCOUNT).has_value());
  EXPECT_TRUE(stored().at("custom_words").empty());
}

TEST_F(SettingsStoreTest, AFailedDigestReadAnswersDefaultsButNeverOverwritesTheRecord) {
  start()->store.write_settings(customised());
  const std::string on_disk = testing::read_file(file());
  // The failure is limited to reading the current digest. Writes would still succeed, so nothing
  // but the store's own restraint keeps the defaults off the disk.
  backend->fail(Op::Read, SecretStatus{SecretStatusKind::Failure, "User interaction is not allowed"},
                SETTINGS_INTEGRITY_ACCOUNT);
  // Drops the calls of the first save, so digest_writes() below counts what the locked process
  // did.
  backend->clear_calls();

  auto locked = start();
  EXPECT_EQ(locked->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  backend->clear_failures();
  // The failure memory now answers for the keyring: still unverifiable.
  EXPECT_EQ(locked->store.load_or_create_app_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_EQ(digest_writes(), 0u);
  EXPECT_EQ(testing::read_file(file()), on_disk);

  // A new process has no memory of the failed read, asks again and finds the digest still matching
  // the untouched file.
  EXPECT_EQ(start()->store.get_settings().custom_words, customised().custom_words) << "next start has them back";
}

TEST_F(SettingsStoreTest, AFailedSaveAfterTheDigestWasWrittenKeepsTheRecordOnDiskTrusted) {
  auto process = start();
  process->store.write_settings(customised());
  // Kept so that the same bytes can be put back once the blocking folder is gone.
  const std::string previous_file = testing::read_file(file());

  // A folder in the file's place makes the rename of the save fail.
  fs::remove(file());
  fs::create_directories(file() / "blocker");
  AppSettings changed = customised();
  changed.paste_delay_ms = 999;
  testing::LogCapture logs;
  // The digest is written before the file, so after this failed save the current digest belongs to
  // the record with 999 while the last good file holds 321.
  process->store.write_settings(changed);
  EXPECT_TRUE(logs.contains("Failed to save settings store: "));
  // Later persists of this process fail to save as well; the disk still
  // holds the older record.
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, 999u) << "kept in memory for this process";
  // The second failed save is what puts the old record at risk. If each save simply moved the last
  // digest into the previous place, two failures in a row would leave no digest for the record
  // with 321.
  process->store.update_settings([](AppSettings& s) { s.debug_mode = true; });

  fs::remove_all(file());
  testing::write_file(file(), previous_file);
  // The file matches a digest that was kept from before the failures, so 321 comes back instead of
  // the defaults.
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, 321u);
}

TEST_F(SettingsStoreTest, ACorruptFileIsMovedAsideBeforeDefaultsAreWritten) {
  fs::create_directories(file().parent_path());
  testing::write_file(file(), "{\"settings\": {not json");
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    // Searching backwards from position 0 makes this a test for a leading prefix; the rest of the
    // name varies.
    if (entry.path().filename().string().rfind("settings_store.json.corrupt-", 0) == 0) aside.push_back(entry);
  }
  ASSERT_EQ(aside.size(), 1u);
  // The broken text is kept byte for byte, so it can still be repaired by hand.
  EXPECT_EQ(testing::read_file(aside.front()), "{\"settings\": {not json");
  // A complete record has taken the place of the broken file.
  EXPECT_EQ(stored().size(), AppSettings::json_record().fields().size());
}

TEST_F(SettingsStoreTest, ADigestThatCannotBeKeptLeavesTheStoreUntouched) {
  auto process = start();
  process->store.write_settings(customised());
  const std::string on_disk = testing::read_file(file());
  // Only writing the current digest fails; reads go on working, so the old record stays
  // verifiable.
  backend->fail(Op::Write, SecretStatus{SecretStatusKind::Unavailable, "no keyring"}, SETTINGS_INTEGRITY_ACCOUNT);
  testing::LogCapture logs;
  AppSettings changed = customised();
  changed.paste_delay_ms = 5;
  process->store.write_settings(changed);
  EXPECT_TRUE(logs.contains("Refusing to persist settings without integrity protection: "));
  // Because the digest goes first, its refusal stops the save before the file is touched. File
  // first would leave a record on disk that no digest matches, and the next start would reject it.
  EXPECT_EQ(testing::read_file(file()), on_disk);
  backend->clear_failures();
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, 321u);
}

TEST_F(SettingsStoreTest, AnExceptionInsideTheIntegrityLockBreaksItForGood) {
  // Wraps the fixture's own secret store, so the plain processes from start() see the same digests
  // without the throwing layer.
  auto throwing = std::make_shared<ThrowingSecretStore>(backend);
  Process process(dir.path(), throwing, clock);
  process.store.write_settings(customised());
  const std::string on_disk = testing::read_file(file());

  throwing->armed = true;
  // The exception leaves write_settings through the held integrity lock. It reaches the caller,
  // and it marks the lock as broken.
  EXPECT_THROW(process.store.write_settings(get_default_settings()), std::runtime_error);
  // The secret store works again from here on, so the refusals below come from the mark and not
  // from a failing keyring.
  throwing->armed = false;
  EXPECT_TRUE(process.store.integrity_lock_broken());

  testing::LogCapture logs;
  // With a broken lock the record on disk cannot be checked, so a read gives the defaults, though
  // without writing them.
  EXPECT_EQ(process.store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  process.store.write_settings(customised());
  EXPECT_TRUE(logs.contains("Cannot verify settings integrity because the integrity lock is poisoned"));
  EXPECT_TRUE(logs.contains("Refusing to persist settings because the integrity lock is poisoned"));
  // Neither the refused write nor the read in between changed the file.
  EXPECT_EQ(testing::read_file(file()), on_disk);
  EXPECT_FALSE(start()->store.integrity_lock_broken()) << "the mark belongs to its store";
}

TEST_F(SettingsStoreTest, KeysStayOutOfTheFileAndComeBackFromTheSecureStore) {
  auto process = start();
  AppSettings settings = process->store.get_settings();
  settings.cloud_transcription_api_keys["groq"] = "gsk-plain";
  process->store.write_settings(settings);
  // The provider's name stays in the file with an empty value; the key itself is left out.
  EXPECT_EQ(stored().at("cloud_transcription_api_keys").at("groq"), "");
  // The next read's plaintext migration has nothing to move; the key comes
  // from the secure store once it holds it.
  ASSERT_TRUE(process->secure->set_cloud_transcription_api_key("groq", "gsk-secure").is_ok());
  EXPECT_EQ(process->store.get_settings().cloud_transcription_api_keys.at("groq"), "gsk-secure");
  // The read above filled the key into its answer, and that filled copy must not find its way back
  // to the disk.
  EXPECT_EQ(stored().at("cloud_transcription_api_keys").at("groq"), "");
}

TEST_F(SettingsStoreTest, ConcurrentUpdatesThroughTheTransactionLoseNothing) {
  auto process = start();
  // Creates the record before the threads start, so they all build on the same one.
  process->store.get_settings();
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The thread number is captured by value because the loop changes it while the thread runs;
    // the rest may be captured by reference, since the threads are joined before it goes away.
    threads.emplace_back([&, t] {
      for (int round = 0; round < ROUNDS; ++round) {
        // The change is made to the record handed to the callback. Reading, changing and writing
        // as separate steps would let two threads start from the same list, and one of the two
        // words would be lost.
        process->store.update_settings([&](AppSettings& s) {
          s.custom_words.push_back("w" + std::to_string(t) + "-" + std::to_string(round));
          // Each thread also owns one field of its own.
          switch (t) {
            case 0: s.paste_delay_ms = 1000 + round; break;
            case 1: s.debug_mode = true; break;
            case 2: s.selected_model = "model-" + std::to_string(round); break;
            case 3: s.auto_submit = true; break;
            case 4: s.mute_while_recording = true; break;
            case 5: s.whisper_mode = true; break;
            case 6: s.voice_to_code_model = "v" + std::to_string(round); break;
            default: s.auto_pause_media = true; break;
          }
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Read by a new process, so the checks below are about the file and not about what the first
  // process remembers.
  const AppSettings final_settings = start()->store.get_settings();
  // 8 threads with 10 rounds each append 80 words; a lost update would show as a smaller count.
  EXPECT_EQ(final_settings.custom_words.size(), static_cast<std::size_t>(THREADS * ROUNDS));
  // A thread's rounds run in order, so its last value stands: 1000 + 10 - 1 = 1009.
  EXPECT_EQ(final_settings.paste_delay_ms, 1000u + ROUNDS - 1);
  EXPECT_TRUE(final_settings.debug_mode && final_settings.auto_submit && final_settings.mute_while_recording &&
              final_settings.whisper_mode && final_settings.auto_pause_media);
  EXPECT_EQ(final_settings.selected_model, "model-" + std::to_string(ROUNDS - 1));
  EXPECT_EQ(final_settings.voice_to_code_model, "v" + std::to_string(ROUNDS - 1));
}

// A write waiting on a slow keyring (an unlock prompt, a restarting
// daemon) holds no reader: every reader, also one that may write back what
// it read, answers at once the record being written, keys filled in. A
// second writer waits for the first, and both changes reach the disk.
TEST_F(SettingsStoreTest, ReadersAreNotHeldWhileAWriteWaitsOnTheKeyring) {
  auto process = start();
  ASSERT_TRUE(process->secure->set_cloud_transcription_api_key("groq", "gsk-1").is_ok());
  process->store.get_settings();
  process->store.update_settings([](AppSettings& s) { s.custom_words = {"first"}; });

  // Writes to the secret store now stop inside it until release() is called, which keeps the first
  // writer in the middle of its save for as long as the test looks around.
  backend->hold(Op::Write, std::chrono::seconds(20));
  std::thread writer([&] { process->store.update_settings([](AppSettings& s) { s.custom_words = {"second"}; }); });
  // Waits until the writer has really reached the secret store. Reads made earlier could see the
  // old record and would prove nothing.
  ASSERT_TRUE(backend->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(20)));
  auto second_writer = std::async(std::launch::async, [&] {
    process->store.update_settings([](AppSettings& s) { s.custom_words.push_back("third"); });
  });
  const AppSettings showing = read_settings_without_waiting(process->store);
  // Runs on another thread so that a reader that does block shows up as a timeout and does not
  // hang the test.
  auto waiting_reader = std::async(std::launch::async, [&] { return process->store.get_settings(); });
  // The result is noted here and asserted after the join. Leaving the test now would destroy a
  // joinable std::thread, which ends the whole program.
  const bool answered = waiting_reader.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Still held: neither read waited for the keyring.
  EXPECT_TRUE(backend->wait_for_held_calls(Op::Write, 1, std::chrono::milliseconds(0)));
  // The second writer must still be waiting, since the first has not finished its save.
  EXPECT_EQ(second_writer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  backend->release(Op::Write);
  writer.join();
  second_writer.get();

  ASSERT_TRUE(answered) << "a reader waited for the keyring";
  EXPECT_EQ(showing.custom_words, std::vector<std::string>{"second"});
  const AppSettings read = waiting_reader.get();
  // The list has one word: the waiting writer's "third" is not visible before its own turn comes.
  EXPECT_EQ(read.custom_words, std::vector<std::string>{"second"});
  // A record that is still being written must carry its keys as well, or a reader would find the
  // key missing for the length of the save.
  EXPECT_EQ(showing.cloud_transcription_api_keys.at("groq"), "gsk-1");
  EXPECT_EQ(read.cloud_transcription_api_keys.at("groq"), "gsk-1");
  // "third" follows "second", so the second writer started from the first one's result and not
  // from the record with "first".
  const std::vector<std::string> both{"second", "third"};
  EXPECT_EQ(process->store.get_settings().custom_words, both);
  EXPECT_EQ(stored().at("custom_words"), nlohmann::json(both));
  EXPECT_EQ(start()->store.get_settings().custom_words, both);
}

// The keyring refuses the digest after readers were answered the change:
// the change stays for the session, so what they were answered holds.
TEST_F(SettingsStoreTest, AChangeReadersSawStaysWhenTheKeyringRefusesIt) {
  auto process = start();
  process->store.update_settings([](AppSettings& s) { s.custom_words = {"first"}; });
  const std::string on_disk = testing::read_file(file());
  backend->hold(Op::Write, std::chrono::seconds(20));
  // Held and failing together: the call waits until the release and then comes back refused, which
  // leaves a moment for a reader to be answered in between.
  backend->fail(Op::Write, SecretStatus{SecretStatusKind::Failure, "refused"}, SETTINGS_INTEGRITY_ACCOUNT);
  std::thread writer([&] { process->store.update_settings([](AppSettings& s) { s.custom_words = {"second"}; }); });
  ASSERT_TRUE(backend->wait_for_held_calls(Op::Write, 1, std::chrono::seconds(20)));
  EXPECT_EQ(process->store.get_settings().custom_words, std::vector<std::string>{"second"});
  backend->release(Op::Write);
  writer.join();
  // Going back to "first" after the refusal would contradict the answer the reader already has.
  EXPECT_EQ(process->store.get_settings().custom_words, std::vector<std::string>{"second"});
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::ChangesInMemory);
  EXPECT_EQ(testing::read_file(file()), on_disk) << "nothing reached the disk without its digest";
}

TEST_F(SettingsStoreTest, AnUnchangedRecordIsReadWithoutAskingTheKeyring) {
  auto process = start();
  process->store.get_settings();
  ASSERT_TRUE(process->secure->set_cloud_transcription_api_key("groq", "gsk-1").is_ok());
  // From here until the second process starts, no read of the secret store is allowed, whether for
  // the digest or for the API key set just before.
  backend->clear_calls();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(process->store.get_settings().cloud_transcription_api_keys.at("groq"), "gsk-1");
  }
  // An update has to write a new digest, but it takes the record it builds on from memory.
  process->store.update_settings([](AppSettings& s) { s.debug_mode = true; });
  process->store.get_settings_fast();
  // Goes through the calls for every account, so a read of a key counts as much as a read of the
  // digest.
  for (const auto& call : backend->calls()) {
    EXPECT_NE(call.op, Op::Read) << call.account;
  }

  testing::LogCapture logs;
  auto restarted = start();
  restarted->store.get_settings();
  restarted->store.get_settings();
  // Two reads of the record cost one read of the digest: the first check is remembered while the
  // file stays the same.
  EXPECT_EQ(backend->call_count(Op::Read, SETTINGS_INTEGRITY_ACCOUNT), 1u) << "a new process checks once";
}

TEST_F(SettingsStoreTest, ATrustedRecordThisVersionCannotReadIsSetAsideBeforeDefaults) {
  struct Case {
    std::string member;
    nlohmann::json value;
    std::string error;
  };
  // These records carry a matching digest but do not fit the fields, so trust and readability are
  // tested apart. 1e39 is a valid JSON number and fits a double, but it is above the largest f32,
  // about 3.4e38.
  const Case cases[] = {
      {"paste_delay_ms", "slow", "invalid type: string \"slow\", expected u64"},
      {"audio_feedback_volume", nullptr, "invalid type: null, expected f32"},
      {"audio_feedback_volume", 1e39, "invalid value: floating point `1e+39`, expected f32"},
  };
  for (const Case& c : cases) {
    // Starts each case from a good record, since the case before it ended with the defaults on
    // disk.
    start()->store.write_settings(customised());
    nlohmann::json changed = stored();
    changed[c.member] = c.value;
    testing::write_file(file(), nlohmann::json{{"settings", changed}}.dump());
    backend->put(SETTINGS_INTEGRITY_ACCOUNT, *security::settings_payload_digest(changed));  // signed, as by an older build
    const std::string user_file = testing::read_file(file());

    testing::LogCapture logs;
    EXPECT_EQ(start()->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms) << c.member;
    std::optional<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
      // The copy is marked corrupt and not untrusted, because the digest matched and it was the
      // content that could not be used.
      if (entry.path().filename().string().rfind("settings_store.json.corrupt-", 0) == 0) aside = entry.path();
    }
    ASSERT_TRUE(aside.has_value()) << c.member;
    EXPECT_EQ(testing::read_file(*aside), user_file);
    EXPECT_TRUE(logs.contains("Stored settings cannot be read (" + c.error + "); kept them as '" + aside->string() +
                              "' and restored the defaults"))
        << c.error;
    EXPECT_EQ(stored().at("paste_delay_ms"), get_default_settings().paste_delay_ms) << "then the defaults";
    // Removed so that the search in the next case cannot find this copy instead of its own.
    fs::remove(*aside);
  }
}

TEST_F(SettingsStoreTest, ACraftedDeepStoreFileNeitherCrashesNorIsLost) {
  fs::create_directories(file().parent_path());
  // 60,000 brackets nest 30,000 arrays. A reader that calls itself once per level could exhaust
  // the stack, so the depth has to be refused and not followed.
  const std::string deep =
      "{\"settings\":{\"custom_words\":" + std::string(30'000, '[') + std::string(30'000, ']') + "}}";
  testing::write_file(file(), deep);
  EXPECT_EQ(start()->store.get_settings().custom_words, get_default_settings().custom_words);
  std::size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    if (entry.path().filename().string().rfind("settings_store.json.corrupt-", 0) == 0) {
      ++copies;
      EXPECT_EQ(testing::read_file(entry.path()), deep);
    }
  }
  // One copy shows that the defaults took over after the first attempt and the file was not set
  // aside again.
  EXPECT_EQ(copies, 1u);
  EXPECT_EQ(stored().size(), AppSettings::json_record().fields().size());
}

TEST_F(SettingsStoreTest, AFifoNamedLikeTheStoreNeitherHangsTheStartNorIsReplaced) {
  fs::create_directories(file().parent_path());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  testing::LogCapture logs;
  // Opening a FIFO for reading normally blocks until a writer appears, so the start runs on
  // another thread with a limit of five seconds.
  auto reading = std::async(std::launch::async, [&] { return start()->store.get_settings_fast(); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Opening the writing end frees a blocked reader, and closing it gives that reader the end of
    // the file. Without this the destructor of the future would wait without end when the test
    // fails. O_NONBLOCK keeps this open from blocking too, should no reader be there.
    const int writer = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "the start-up read blocked on the FIFO";
  }
  EXPECT_EQ(reading.get().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_TRUE(logs.contains("[settings] Failed to initialize settings store: Failed to read '" + file().string() +
                            "': not a regular file"));
  EXPECT_TRUE(fs::is_fifo(file()));
  // The defaults were not signed either: a file that cannot be read is a reason to leave both the
  // disk and the digest as they are.
  EXPECT_EQ(digest_writes(), 0u);
}

// A desktop without a Secret Service: every access to the keyring fails, so
// no digest can ever be kept and nothing may be written to the store file.
TEST_F(SettingsStoreTest, WithoutAKeyringTheSessionKeepsEveryChangeAndSaysSoOnce) {
  const SecretStatus no_service{SecretStatusKind::Unavailable, "The name org.freedesktop.secrets was not provided"};
  // No account is named, so reads and writes fail for the digest and the API keys alike.
  backend->fail(Op::Read, no_service);
  backend->fail(Op::Write, no_service);
  testing::LogCapture logs;
  auto process = start();
  AppSettings first = process->store.load_or_create_app_settings();
  EXPECT_EQ(first.selected_model, get_default_settings().selected_model);

  // What the start-up's model choice and the front end's setters do.
  AppSettings chosen = process->store.get_settings();
  chosen.selected_model = "parakeet-tdt-0.6b-v3";
  chosen.transcription_engine_mode = TranscriptionEngineMode::Local;
  process->store.write_settings(chosen);
  process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 777; });
  for (int i = 0; i < 5; ++i) {
    // Alternates between the two ways of reading, which must agree on the session's record.
    const AppSettings read = i % 2 ? process->store.get_settings() : process->store.get_settings_fast();
    EXPECT_EQ(read.selected_model, "parakeet-tdt-0.6b-v3");
    EXPECT_EQ(read.transcription_engine_mode, TranscriptionEngineMode::Local);
    EXPECT_EQ(read.paste_delay_ms, 777u);
  }
  EXPECT_FALSE(fs::exists(file())) << "nothing unprotected reaches the disk";

  std::size_t warnings = 0;
  std::size_t debugs = 0;
  for (const auto& record : logs.records()) {
    if (record.message.rfind("Refusing to persist settings", 0) != 0) continue;
    // A desktop without a keyring is a lasting condition and not a new fault at each change, so no
    // refusal may be logged as an error.
    EXPECT_NE(record.level, logging::Level::Error) << record.message;
    if (record.level == logging::Level::Warn) ++warnings;
    if (record.level == logging::Level::Debug) ++debugs;
  }
  // Several changes were refused, but the user is warned once; the others are logged at debug
  // level.
  EXPECT_EQ(warnings, 1u);
  EXPECT_GE(debugs, 1u) << "the repeats are still there for a debug log";

  // The keyring comes back: the next change stores the session's record.
  backend->clear_failures();
  process->store.update_settings([](AppSettings& s) { s.debug_mode = true; });
  const AppSettings restarted = start()->store.get_settings();
  // The save after the keyring returns writes the whole session record. The model and the delay
  // were changed while nothing could be stored, and they arrive together with debug_mode.
  EXPECT_EQ(restarted.selected_model, "parakeet-tdt-0.6b-v3");
  EXPECT_EQ(restarted.paste_delay_ms, 777u);
  EXPECT_TRUE(restarted.debug_mode);
}

// A keyring locked at the start: the defaults stand in, the listener hears
// that the stored record cannot be checked, and the first retry after the
// keyring is unlocked takes the stored record, without a new start.
TEST_F(SettingsStoreTest, ARecordThatCouldNotBeCheckedIsTakenOnceTheKeyringAnswers) {
  start()->store.write_settings(customised());
  const SecretStatus locked{SecretStatusKind::Failure, "The item is in a locked keyring"};
  backend->fail(Op::Read, locked);

  auto process = start();
  std::vector<SettingsKeeping> heard;
  // Registered before the first read, because that read is what turns the state to
  // StoredUnverifiable.
  process->store.on_keeping_changed([&](SettingsKeeping k) { heard.push_back(k); });
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::StoredUnverifiable);
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::StoredUnverifiable) << "still locked";

  backend->clear_failures();
  // Inside the failure memory's window a plain read would not ask again.
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::Saved);
  EXPECT_EQ(process->store.get_settings().custom_words, customised().custom_words);
  // The listener hears changes of state and not attempts: the retry that found the keyring still
  // locked adds no entry.
  EXPECT_EQ(heard, (std::vector<SettingsKeeping>{SettingsKeeping::StoredUnverifiable, SettingsKeeping::Saved}));
  EXPECT_EQ(stored().at("custom_words"), nlohmann::json(customised().custom_words)) << "never replaced by defaults";
}

// A change made while the keyring refuses the digest is held in memory, the
// listener hears so, and the retry writes it as soon as the keyring answers.
TEST_F(SettingsStoreTest, AChangeHeldInMemoryIsWrittenAtTheFirstRetryThatReachesTheKeyring) {
  start()->store.write_settings(customised());
  auto process = start();
  // The record is checked while the keyring still answers, so the session starts from 321 and the
  // later failure concerns just the new change.
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, 321u);
  std::vector<SettingsKeeping> heard;
  process->store.on_keeping_changed([&](SettingsKeeping k) { heard.push_back(k); });

  const SecretStatus gone{SecretStatusKind::Unavailable, "The name org.freedesktop.secrets was not provided"};
  backend->fail(Op::Write, gone);
  backend->fail(Op::Read, gone);
  process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 555; });
  EXPECT_EQ(process->store.keeping(), SettingsKeeping::ChangesInMemory);
  EXPECT_EQ(process->store.get_settings().paste_delay_ms, 555u);
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::ChangesInMemory);
  // The held change is in memory alone; the file goes on holding the record that its digest
  // matches.
  EXPECT_EQ(stored().at("paste_delay_ms"), 321) << "nothing unprotected reaches the disk";

  backend->clear_failures();
  EXPECT_EQ(process->store.retry_keyring(), SettingsKeeping::Saved);
  EXPECT_EQ(stored().at("paste_delay_ms"), 555);
  // Two entries for one change and two retries, as the failed retry left the state where it was.
  EXPECT_EQ(heard, (std::vector<SettingsKeeping>{SettingsKeeping::ChangesInMemory, SettingsKeeping::Saved}));
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, 555u) << "the next start trusts it";
}

// A full disk or a read-only folder refuses the file while the keyring takes
// the digest: the change is the session's record, the listener hears that
// the file is not written, the file keeps the record before it, and the
// first retry once the folder takes writes again saves it, trusted at the
// next start. Made real with a full tmpfs or a read-only bind mount in a
// mount namespace of the test's own.
TEST_F(SettingsStoreTest, AChangeTheFolderRefusesIsHeldAndWrittenOnceTheFolderTakesItAgain) {
  enum class Fault { FullDisk, ReadOnlyFolder };
  for (const Fault fault : {Fault::FullDisk, Fault::ReadOnlyFolder}) {
    SCOPED_TRACE(fault == Fault::FullDisk ? "a full disk" : "a read-only folder");
    // A folder of its own per fault, because the mounts below cover the data folder and the two
    // rounds must not share a file.
    testing::TempDir root;
    const fs::path data = root.path() / "data";
    const fs::path file = data / SETTINGS_STORE_FILE;
    // Lies outside the data folder, so it can be written whatever is mounted there, and read after
    // the mounts are gone.
    const fs::path problems = root.path() / "problems.txt";
    fs::create_directories(data);
    // What happens inside is reported through the returned status and the problems file, and the
    // test's own expectations are applied to those two afterwards.
    const int status = testing::run_with_private_mounts([&] {
      std::string wrong;
      auto expect = [&](bool holds, const std::string& what) {
        if (!holds) wrong += what + "\n";
      };
      // Mounted before the process starts, so the store file is created on the small file system.
      // Where mounting is not permitted the test is skipped, not failed.
      if (fault == Fault::FullDisk && ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") != 0) {
        return testing::NO_PRIVATE_MOUNTS;
      }
      auto process = std::make_unique<Process>(root.path(), backend, clock);
      std::vector<SettingsKeeping> heard;
      process->store.on_keeping_changed([&](SettingsKeeping k) { heard.push_back(k); });
      process->store.write_settings(customised());
      // Saved without a fault, this is the text that must survive both refused changes.
      const std::string before = testing::read_file(file);
      switch (fault) {
        case Fault::FullDisk:
          {
            std::ofstream fill(data / ".fill", std::ios::binary);
            const std::string block(4096, '\0');
            // Writes until the file system refuses more; 256 KiB holds at most 64 of these blocks.
            // The stream is closed at the end of its scope, before the store tries to save.
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
          }
          break;
        case Fault::ReadOnlyFolder:
          if (!testing::mount_read_only(data)) return testing::NO_PRIVATE_MOUNTS;
          break;
      }
      process->store.update_settings([](AppSettings& s) { s.paste_delay_ms = 555; });
      expect(process->store.keeping() == SettingsKeeping::FileNotWritten, "keeping is not FileNotWritten");
      expect(process->store.get_settings().paste_delay_ms == 555u, "the change is not the session's record");
      expect(testing::read_file(file) == before, "the file changed under the fault");
      // The state must stay as it is when a retry meets the same fault, and the listener's list
      // further down shows that it is not told again.
      expect(process->store.retry_keyring() == SettingsKeeping::FileNotWritten, "a retry under the fault saved");
      // A later change goes on from the held one.
      process->store.update_settings([](AppSettings& s) { s.debug_mode = true; });
      expect(process->store.get_settings().paste_delay_ms == 555u, "the next change lost the held one");

      if (fault == Fault::FullDisk) {
        // Removing the filler frees the space; the store itself gets no sign of it and finds out
        // at the next retry.
        fs::remove(data / ".fill");
      } else if (::mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT, nullptr) != 0) {
        // The remount leaves out MS_RDONLY, which makes the folder writable again. If that fails,
        // this status differs from 0 and from the skip value, so the test fails.
        return 5;
      }
      expect(process->store.retry_keyring() == SettingsKeeping::Saved, "the retry did not save");
      const auto saved = nlohmann::json::parse(testing::read_file(file)).at("settings");
      // Both held changes are in the file after a single retry, since the whole record is written.
      expect(saved.at("paste_delay_ms") == 555 && saved.at("debug_mode") == true, "the file lacks the changes");
      expect(heard == std::vector<SettingsKeeping>{SettingsKeeping::FileNotWritten, SettingsKeeping::Saved},
             "the listener heard " + std::to_string(heard.size()) + " changes");
      // Ends the first process before the next one starts, so that one can know the changes from
      // the file alone.
      process.reset();
      auto next = std::make_unique<Process>(root.path(), backend, clock);
      expect(next->store.get_settings().paste_delay_ms == 555u, "the next start does not trust it");
      // Written even when nothing went wrong; the empty file is what the check outside expects.
      testing::write_file(problems, wrong);
      return 0;
    });
    if (status == testing::NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no mount namespace for this test";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::read_file(problems), "");
  }
}

// The store's own thread retries when given an interval: nobody has to
// change a setting again for the held one to be saved.
TEST_F(SettingsStoreTest, TheRetryThreadSavesTheHeldChangeWithoutAnotherChange) {
  // Built by hand because the retry interval has to be set in the context before the store is
  // made.
  auto context = Process::context(dir.path(), std::make_shared<security::SecureStore>(backend, clock), clock);
  context.keyring_retry_interval = std::chrono::milliseconds(20);
  SettingsStore store(context);
  store.write_settings(customised());
  // Reads still work, so what holds the change back is the refused digest alone.
  backend->fail(Op::Write, SecretStatus{SecretStatusKind::Failure, "The keyring is locked"});
  store.update_settings([](AppSettings& s) { s.paste_delay_ms = 444; });
  // The retry thread may already have tried several times at this point; while writes fail, the
  // change must stay held.
  ASSERT_EQ(store.keeping(), SettingsKeeping::ChangesInMemory);
  backend->clear_failures();
  (void)brindlow::testing::wait_for([&] { return store.keeping() == SettingsKeeping::Saved; });
  EXPECT_EQ(store.keeping(), SettingsKeeping::Saved);
  EXPECT_EQ(stored().at("paste_delay_ms"), 444);
}

// A store file that holds no settings (another file copied over it) is kept
// aside, named on the page's list of set-aside files, before the defaults
// are written over its place.
TEST_F(SettingsStoreTest, AStoreFileWithoutSettingsIsSetAsideAndTold) {
  fs::create_directories(file().parent_path());
  // Valid JSON without a "settings" member: nothing is broken in the text, so the reason given
  // must differ from that for a corrupt file.
  testing::write_file(file(), "{\"words\": [\"mine\"]}");
  std::vector<SetAsideStore> told;
  on_store_set_aside(nullptr);  // drops what earlier tests of this program set aside
  on_store_set_aside([&](const SetAsideStore& moved) { told.push_back(moved); });
  EXPECT_EQ(start()->store.get_settings().paste_delay_ms, get_default_settings().paste_delay_ms);
  // The listener is registered for the whole program and refers to a local vector, so it has to go
  // before the test returns.
  on_store_set_aside(nullptr);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].original, file());
  EXPECT_EQ(told[0].why, "does not hold settings");
  EXPECT_EQ(testing::read_file(told[0].aside), "{\"words\": [\"mine\"]}");
  // The notice must name the copy, or the user would not know where the old content went.
  EXPECT_NE(set_aside_store_notice(told[0]).find(told[0].aside.string()), std::string::npos);
  EXPECT_TRUE(stored().is_object()) << "the defaults took its place";
}

TEST_F(SettingsStoreTest, AnUnverifiableRecordIsReportedOnceAtWarningLevel) {
  start()->store.write_settings(customised());
  backend->fail(Op::Read, SecretStatus{SecretStatusKind::Unavailable, "no keyring"});
  testing::LogCapture logs;
  auto process = start();
  // Four reads against a failing keyring give the store the chance to repeat its message.
  for (int i = 0; i < 4; ++i) process->store.get_settings();
  std::vector<logging::Level> levels;
  for (const auto& record : logs.records()) {
    if (record.message.rfind("Cannot verify settings integrity", 0) == 0) levels.push_back(record.level);
  }
  // At least two messages are needed, otherwise the loop below would check nothing.
  ASSERT_GE(levels.size(), 2u);
  EXPECT_EQ(levels.front(), logging::Level::Warn);
  for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_EQ(levels[i], logging::Level::Debug) << i;
}

// Runs the shared scenarios over the in-memory secret store; the keyring tests run the same
// functions over a real Secret Service, so a change to a scenario has to hold for both.
class SettingsStoreScenarioTest : public ::testing::Test {
 protected:
  scenarios::ScenarioEnv env{std::make_shared<MemorySecretStore>()};
};

TEST_F(SettingsStoreScenarioTest, AnUnsearchableDataFolderNeverResetsTheSettings) {
  scenarios::unsearchable_folder_never_resets_the_settings(env);
}

TEST_F(SettingsStoreScenarioTest, OnlyADigestSeenOnDiskBecomesThePreviousOne) {
  // With this rule, a digest whose file was never saved cannot push out the one that matches the
  // file on disk.
  scenarios::only_a_digest_seen_on_disk_becomes_the_previous_one(env);
}

TEST_F(SettingsStoreScenarioTest, ChangesWhileTheKeyringCannotBeReadNeverReplaceTheRecord) {
  scenarios::changes_while_unverifiable_never_replace_the_record(env);
}

}  // namespace
}  // namespace brindlow::settings
