// Import and re-transcription through the real TranscriptionManager over
// the stand-in models (whose output is written into the waveform), and the
// rewrite of an entry through the language-model stand-in.
#include <gtest/gtest.h>

#include <cstring>

#include "commands/file_transcription.h"
#include "commands/request_model.h"
#include "commands/history/retranscription.h"
#include "common/json/json.h"
#include "common/unicode.h"
#include "common/wav.h"
#include "security/secret_store.h"
#include "history_commands_fixture.h"
#include "support/log_capture.h"
#include "support/subprocess.h"

namespace brindlow::commands::history {
namespace {

namespace fs = std::filesystem;

using speech::parakeet::testing::score_audio;
using speech::parakeet::testing::Step;
using testing_support::FIXTURE_NOW;
using testing_support::HistoryCommandsFixture;
namespace tok = speech::parakeet::testing;

// Score audio at a level that fits a WAV file: the stand-in decodes by the
// largest score, so scaling keeps the sentence.
std::vector<float> sentence_audio() {
  auto audio = score_audio({{tok::HELLO, 1}, {tok::COMMA, 1}, {tok::WORLD, 1}, {}, {}, {}});
  for (float& s : audio) s *= 0.05f;
  return audio;
}

void write_float_wav(const fs::path& path, const std::vector<float>& samples, std::uint32_t rate) {
  // WAV fields are little-endian, so the lowest byte goes first whatever the machine's own order:
  // 16 in four bytes is 10 00 00 00 in hex.
  auto le = [](std::string& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string data;
  for (float s : samples) {
    std::uint32_t bits;
    // memcpy reads the float's bit pattern without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&bits, &s, 4);
    le(data, bits, 4);
  }
  std::string out = "RIFF";
  // The RIFF size leaves out its own eight leading bytes: 44 of header less 8 is 36, plus the
  // samples.
  le(out, static_cast<std::uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  le(out, 16, 4);
  // Format tag 3 means IEEE float; tag 1 would have readers take the same bytes as integers.
  le(out, 3, 2);
  le(out, 1, 2);
  le(out, rate, 4);
  // Bytes per second for one channel of four bytes: 64'000 at a rate of 16'000.
  le(out, rate * 4, 4);
  le(out, 4, 2);
  le(out, 32, 2);
  out += "data";
  le(out, static_cast<std::uint32_t>(data.size()), 4);
  testing::write_file(path, out + data);
}

class HistoryTranscription : public HistoryCommandsFixture {
 protected:
  // Builds a new context on each call, so a test can blank one field, as with the runtime below,
  // without touching the fixture.
  FileTranscriptionContext context() const {
    FileTranscriptionContext c;
    c.app = app;
    c.history = history;
    c.transcription = transcription;
    c.runtime = runtime;
    c.clock = clock;
    return c;
  }
  std::shared_ptr<AsyncRuntime> runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{2, 2});
};

// The expected sentence comes from transcribing the samples directly. The same audio then goes
// through a 44.1 kHz stereo copy, so the import matches only if it brings the file back to the
// mono signal and rate the model expects.
TEST_F(HistoryTranscription, SoxCopyAt44kStereoImportsAsItsSentence) {
  make_transcription();
  const auto audio = sentence_audio();
  auto direct = transcription->transcribe_detailed_request(audio, std::nullopt);
  ASSERT_TRUE(direct.is_ok()) << direct.error();
  const std::string sentence(unicode::trim_white_space(direct->text));
  ASSERT_FALSE(sentence.empty());

  const fs::path source = dir.path() / "source.wav";
  write_float_wav(source, audio, 16000);
  const fs::path take = dir.path() / "take1.wav";
  // Sox makes the copy, so the importer reads a file whose header was written by an independent
  // program.
  auto sox = testing::run_process({"/usr/bin/sox", "-V1", source.string(), "-r", "44100", "-c", "2", "-e",
                                   "floating-point", "-b", "32", take.string()});
  ASSERT_EQ(sox.exit_code, 0) << sox.err;
  // The import goes through a link, but the stored file name and title say take1.wav: the path is
  // resolved before the name is taken from it.
  fs::create_symlink(take, dir.path() / "link.wav");

  // The blanks around the path must be trimmed, or it would not count as absolute.
  auto text = transcribe_audio_file(context(), "  " + (dir.path() / "link.wav").string() + " ");
  ASSERT_TRUE(text.is_ok()) << text.error();
  EXPECT_EQ(*text, sentence);
  // An import has no recording in the app's folder, which its file:: prefix marks. The rewrite
  // columns and the model name stay NULL.
  EXPECT_EQ(sql("SELECT file_name, timestamp, saved, title, transcription_text, post_processed_text IS NULL, "
                "post_process_prompt IS NULL, post_process_action_key IS NULL, model_name IS NULL, "
                "1 FROM transcription_history"),
            "file::take1.wav|" + std::to_string(FIXTURE_NOW) + "|0|Fichier : take1.wav|" + sentence + "|1|1|1|1|1\n");
  EXPECT_EQ(updates(), 1u);

  // The detailed call saves an entry as well, which is why the count below is 2.
  auto detail = transcribe_audio_file_detailed(context(), take.string());
  ASSERT_TRUE(detail.is_ok()) << detail.error();
  EXPECT_EQ(detail->text, sentence);
  ASSERT_FALSE(detail->segments.empty());
  // rfind with position 0 tests for a prefix, here that start_ms is the first key of a segment.
  EXPECT_EQ(json::to_compact(detail->segments.front()).rfind("{\"start_ms\":", 0), 0u);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), "2\n");
}

TEST_F(HistoryTranscription, FailuresBeforeTheSaveLeaveTheHistoryAlone) {
  make_transcription();
  // Silence decodes to nothing.
  const fs::path quiet = dir.path() / "quiet.wav";
  write_float_wav(quiet, std::vector<float>(4096, 0.0f), 16000);
  // Both entry points run on both paths and must give the same message for the same cause.
  for (const std::string& path : {quiet.string(), std::string("relative.wav")}) {
    const std::string expected = path == "relative.wav" ? "Audio file path must be absolute" : "No transcription produced";
    auto plain = transcribe_audio_file(context(), path);
    ASSERT_TRUE(plain.is_err());
    EXPECT_EQ(plain.error(), expected);
    auto detailed = transcribe_audio_file_detailed(context(), path);
    ASSERT_TRUE(detailed.is_err());
    EXPECT_EQ(detailed.error(), expected);
  }
  // With no model loaded and none selected to load.
  transcription->unload_model();
  selected_model->set("");
  // Here the model is missing as well as the runtime. The test asks just that the call fails,
  // without fixing the message, and that nothing is saved.
  auto no_runtime = context();
  no_runtime.runtime = nullptr;
  write_float_wav(dir.path() / "voice.wav", sentence_audio(), 16000);
  auto failed = transcribe_audio_file(no_runtime, (dir.path() / "voice.wav").string());
  EXPECT_TRUE(failed.is_err());
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), "0\n");
  EXPECT_EQ(updates(), 0u);
}

// The engine is emptied ten seconds after every dictation; an import after
// that loads the model again instead of failing.
TEST_F(HistoryTranscription, AnImportLoadsTheModelItNeedsFirst) {
  make_transcription();
  const fs::path voice = dir.path() / "voice.wav";
  write_float_wav(voice, sentence_audio(), 16000);
  auto direct = transcription->transcribe_detailed_request(sentence_audio(), std::nullopt);
  ASSERT_TRUE(direct.is_ok()) << direct.error();
  const std::string sentence(unicode::trim_white_space(direct->text));
  ASSERT_FALSE(sentence.empty());

  // Error holds the start of the expected message, and model_after is the model that must be
  // resident once the call is over, whether it worked or not.
  struct Case {
    const char* what;
    std::optional<std::string> resident;
    std::string selected;
    std::optional<std::string> error;  // none: the sentence
    std::optional<std::string> model_after;
  };
  const Case cases[] = {
      {"unloaded after a dictation", std::nullopt, "standin-a", std::nullopt, "standin-a"},
      {"another model resident is used as it is", "standin-b", "standin-a", std::nullopt, "standin-b"},
      {"nothing resident or selected", std::nullopt, "  ", std::string(NO_MODEL_INSTALLED_MESSAGE), std::nullopt},
      {"the selected model fails to load", std::nullopt, "broken", std::string("Failed to load Parakeet V3 model broken"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with the engine empty, or the model left by the case before would hide a
    // missing load.
    transcription->unload_model();
    if (c.resident) {
      ASSERT_TRUE(transcription->load_model(*c.resident).is_ok());
    }
    selected_model->set(c.selected);
    // Earlier cases that succeed leave rows behind, so a failing case is compared with the count
    // at its start and not with zero.
    const std::string rows_before = sql("SELECT COUNT(*) FROM transcription_history");
    for (bool detailed : {false, true}) {
      // The plain call may have loaded the model, so it is unloaded again before the detailed
      // call, which must do its own loading. A model the case made resident is left in place.
      if (!c.resident) transcription->unload_model();
      // Reduces the two calls to one result type, text or error, so that both go through the same
      // checks.
      const Result<std::string> text = [&]() -> Result<std::string> {
        if (!detailed) return transcribe_audio_file(context(), voice.string());
        auto answer = transcribe_audio_file_detailed(context(), voice.string());
        if (answer.is_err()) return err(answer.error());
        return answer->text;
      }();
      if (c.error) {
        ASSERT_TRUE(text.is_err());
        // Compared as a prefix, so that a load error may carry more detail after the model name.
        EXPECT_EQ(text.error().rfind(*c.error, 0), 0u) << text.error();
        EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history"), rows_before);
      } else {
        ASSERT_TRUE(text.is_ok()) << text.error();
        EXPECT_EQ(*text, sentence);
      }
      // The second case matters most: standin-b stays resident although standin-a is selected, so
      // an import does not swap out a model already in memory.
      EXPECT_EQ(transcription->get_current_model(), c.model_after);
    }
  }
}

// The save comes after the transcription and its failure is not the caller's error: the text is
// still returned and the problem goes to the log, with a different message for each call.
TEST_F(HistoryTranscription, UnwritableHistoryStillAnswersAndWarns) {
  make_transcription();
  write_float_wav(dir.path() / "voice.wav", sentence_audio(), 16000);
  sql("DROP TABLE transcription_history;");
  testing::LogCapture logs;
  auto text = transcribe_audio_file(context(), (dir.path() / "voice.wav").string());
  ASSERT_TRUE(text.is_ok()) << text.error();
  auto detail = transcribe_audio_file_detailed(context(), (dir.path() / "voice.wav").string());
  ASSERT_TRUE(detail.is_ok()) << detail.error();
  EXPECT_TRUE(logs.contains("[history] Failed to save file transcription to history: no such table: transcription_history"));
  EXPECT_TRUE(logs.contains("[history] Failed to save detailed file transcription to history: no such table"));
}

TEST_F(HistoryTranscription, SegmentTimesRoundAndBlankSegmentsDrop) {
  // Times round to the nearest millisecond and do not truncate: 2.4996 s is 2499.6 ms and gives
  // 2500. The negative case rounds away from zero.
  EXPECT_EQ(seconds_to_ms(1.5f), 1500);
  EXPECT_EQ(seconds_to_ms(2.4996f), 2500);
  EXPECT_EQ(seconds_to_ms(-0.0015f), -2);
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these need
  // their own answers: 0 for NaN and the nearest 64-bit limit for values too large or too small.
  EXPECT_EQ(seconds_to_ms(std::nanf("")), 0);
  EXPECT_EQ(seconds_to_ms(1e30f), INT64_MAX);
  EXPECT_EQ(seconds_to_ms(-1e30f), INT64_MIN);

  std::vector<speech::DecodedSegment> segments(3);
  segments[0].text = " hello ";
  segments[0].start_seconds = 1.5f;
  segments[0].end_seconds = 2.4996f;
  segments[1].text = "  ";
  segments[2].text = "world";
  segments[2].start_seconds = 2.5f;
  segments[2].end_seconds = 3.0f;
  // The middle segment holds just blanks and is dropped, and " hello " loses its outer spaces.
  AudioTranscriptionDetail detail{"hello world", detail_segments(segments, "hello world")};
  EXPECT_EQ(json::to_compact(detail),
            R"({"text":"hello world","segments":[{"start_ms":1500,"end_ms":2500,"text":"hello"},)"
            R"({"start_ms":2500,"end_ms":3000,"text":"world"}]})");
  // Leaves the blank segment alone in the list. With nothing usable the whole text comes back as
  // one segment from 0 to 0, the same answer as for no segments at all.
  segments.erase(segments.begin());
  segments.pop_back();
  EXPECT_EQ(json::to_compact(detail_segments(segments, "whole")), R"([{"start_ms":0,"end_ms":0,"text":"whole"}])");
  EXPECT_EQ(json::to_compact(detail_segments(std::nullopt, "whole")), R"([{"start_ms":0,"end_ms":0,"text":"whole"}])");
}

class Reprocess : public HistoryTranscription {
 protected:
  // Writes the recording and a row pointing to it, then gives the row a rewrite so that a test can
  // see whether reprocessing touches it. The UPDATE has no WHERE clause, so it would change every
  // row; it suits a table holding this one entry.
  std::int64_t entry_with_recording(const std::vector<float>& samples) {
    // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
    // returns the id.
    EXPECT_TRUE(wav::write_pcm16_file(recordings() / "brindlow-5.wav", samples, 16000, wav::CreateMode::Truncate).is_ok());
    const auto id = insert_row("brindlow-5.wav");
    sql("UPDATE transcription_history SET post_processed_text = 'rewrite', post_process_prompt = 'p', "
        "post_process_action_key = 3");
    return id;
  }
};

TEST_F(Reprocess, StoresTheNewTranscriptAndPutsThePreviousModelBack) {
  make_transcription("standin-a");
  testing::LogCapture logs;
  // Recordings hold 16-bit samples: scores survive as their sign pattern.
  auto audio = score_audio({{tok::GOOD, 1}, {}, {}});
  for (float& s : audio) s *= 0.05f;
  const auto id = entry_with_recording(audio);
  auto text = reprocess_history_entry(*history, *transcription, id, "standin-b");
  ASSERT_TRUE(text.is_ok()) << text.error();
  EXPECT_FALSE(text->empty());
  // The model column takes the display name, "Name standin-b", and not the id passed in. The old
  // rewrite, its prompt and its key stay as they were.
  EXPECT_EQ(sql("SELECT transcription_text, model_name, 1, post_processed_text, "
                "post_process_prompt, post_process_action_key FROM transcription_history"),
            *text + "|Name standin-b|1|rewrite|p|3\n");
  // Reprocessing borrows standin-b for the one entry, and the next dictation must find the model
  // that was resident before.
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));
  // The path is logged in quotes with the sample count; the three score steps above make 3072
  // samples.
  EXPECT_TRUE(logs.contains("Loaded WAV file: \"" + (recordings() / "brindlow-5.wav").string() + "\" (3072 samples)"));
  EXPECT_EQ(updates(), 1u);
}

TEST_F(Reprocess, EveryFailureAfterTheLoadRestoresThePreviousModel) {
  make_transcription("standin-a");
  auto audio = score_audio({{tok::GOOD, 1}, {}, {}});
  for (float& s : audio) s *= 0.05f;
  const auto id = entry_with_recording(audio);
  // A load that fails.
  auto broken = reprocess_history_entry(*history, *transcription, id, "broken");
  ASSERT_TRUE(broken.is_err());
  // The failed load must not leave the engine empty: standin-a has to be resident again.
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));
  // A blank transcript (silence) would wipe the entry's text.
  ASSERT_TRUE(wav::write_pcm16_file(recordings() / "brindlow-5.wav", std::vector<float>(3072, 0.0f), 16000,
                                    wav::CreateMode::Truncate)
                  .is_ok());
  // Here standin-b does load and the decoding gives nothing, so the restore also has to cover a
  // failure that comes after a successful load.
  auto blank = reprocess_history_entry(*history, *transcription, id, "standin-b");
  ASSERT_TRUE(blank.is_err());
  EXPECT_EQ(blank.error(), "No transcription produced");
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));
  // The row still holds the values insert_row gave it, so neither failure wrote anything.
  EXPECT_EQ(sql("SELECT transcription_text, model_name FROM transcription_history"), "some text|Old model\n");
  EXPECT_EQ(updates(), 0u);
}

// These errors concern the entry or its file, and the resident model must be the same after all of
// them.
TEST_F(Reprocess, EntryAndRecordingErrors) {
  make_transcription("standin-a");
  const auto dictated = insert_row("");
  const auto imported = insert_row("file::take1.wav");
  const auto wide = insert_row("wide.wav");
  // The file exists and starts like a WAV but has no valid content, so it gets past the check for
  // a missing file and fails when it is read.
  testing::write_file(recordings() / "wide.wav", "RIFF....WAVEjunk");
  struct Case {
    std::int64_t id;
    std::string expected;
  };
  // An imported entry keeps a file:: name with no recording behind it, so it gives the
  // missing-file message.
  for (const auto& c : std::vector<Case>{{9999, "History entry not found"},
                                         {dictated, "Recording file name cannot be empty"},
                                         {imported, "Audio file not found"}}) {
    auto result = reprocess_history_entry(*history, *transcription, c.id, "standin-b");
    ASSERT_TRUE(result.is_err()) << c.id;
    EXPECT_EQ(result.error(), c.expected);
  }
  EXPECT_TRUE(reprocess_history_entry(*history, *transcription, wide, "standin-b").is_err());
  EXPECT_EQ(transcription->get_current_model(), std::optional<std::string>("standin-a"));
}

class Rewrite : public HistoryCommandsFixture {
 protected:
  void SetUp() override {
    // Provider keys live in the secure store; the settings read fills them in.
    ASSERT_TRUE(secure->set_secret_value(security::post_process_api_key_account("custom"), "sk-test").is_ok());
    // These are the settings read by the calls that take the app. The calls that pass a record of
    // their own use with_actions instead.
    settings::update_settings(app, [&](settings::AppSettings& s) {
      const auto snap = snapshot();
      s.post_process_providers = snap.post_process_providers;
      s.post_process_provider_id = snap.post_process_provider_id;
      s.post_process_models = snap.post_process_models;
      s.post_process_api_keys = snap.post_process_api_keys;
      // Two actions share key 7, so that a lookup taking the last match would send "Never used".
      s.post_process_actions = {{7, "First", std::nullopt, "Shorten", std::nullopt, std::nullopt},
                                {7, "Second", std::nullopt, "Never used", std::nullopt, std::nullopt}};
    });
  }

  // The record as the pipeline hands it over, pointing at the stand-in: the
  // stored settings cannot name a provider other than the built-in one.
  settings::AppSettings with_actions() const {
    // Action 9 names its own model and provider, while the two with key 7 leave both unset and
    // rely on the record's defaults.
    auto record = snapshot();
    record.post_process_actions = {{7, "First", std::nullopt, "Shorten", std::nullopt, std::nullopt},
                                   {7, "Second", std::nullopt, "Never used", std::nullopt, std::nullopt},
                                   {9, "Formal", std::nullopt, "Be formal", "stand-in-big", "custom"}};
    return record;
  }
};

TEST_F(Rewrite, ClearingRemovesTheRewriteAndKeepsTheTranscript) {
  const auto id = insert_row("", FIXTURE_NOW, false, " hello there ");
  sql("UPDATE transcription_history SET post_processed_text = 'Hi.', post_process_prompt = 'p', "
      "post_process_action_key = 7");
  ASSERT_TRUE(clear_history_post_process_action(app, *history, id).is_ok());
  // Clearing an id that does not exist succeeds and still announces a change, which is why two
  // updates are counted below.
  ASSERT_TRUE(clear_history_post_process_action(app, *history, 9999).is_ok());
  EXPECT_EQ(sql("SELECT post_processed_text IS NULL, post_process_prompt IS NULL, post_process_action_key IS NULL, "
                "transcription_text FROM transcription_history"),
            "1|1|1| hello there \n");
  EXPECT_EQ(updates(), 2u);
}

TEST_F(Rewrite, ChecksComeInOrderAndChangeNothing) {
  const auto blank = insert_row("", FIXTURE_NOW, false, "   ");
  const auto full = insert_row("", FIXTURE_NOW, false, "text");
  struct Case {
    std::int64_t id;
    std::uint8_t key;
    std::string expected;
  };
  // Each case breaks a later check too, so the message shows which one runs first: 9999 with key
  // 99 reports the entry, a blank entry with key 99 reports the action, and with the valid key 7
  // the blank text is what remains.
  for (const auto& c : std::vector<Case>{{9999, 99, "HISTORY_ENTRY_NOT_FOUND"},
                                         {blank, 99, "ACTION_NOT_FOUND"},
                                         {blank, 7, "EMPTY_HISTORY_ENTRY"}}) {
    auto result = apply_history_post_process_action(app, *history, c.id, c.key);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), c.expected);
  }
  // The stored settings keep only the built-in cloud provider, and nobody
  // is signed in: nothing is asked of any service.
  auto unsigned_in = apply_history_post_process_action(app, *history, full, 7);
  ASSERT_TRUE(unsigned_in.is_err());
  EXPECT_EQ(unsigned_in.error(), "NO_AI_MODEL_CONFIGURED");
  EXPECT_TRUE(stand_in.chat_requests().empty());
  // The service refuses, or answers only white space: no rewrite either.
  stand_in.queue_chat_raw(500, R"({"error":{"message":"down"}})");
  // Queued answers are used in order, one per attempt: the server error first, then the blank
  // text.
  stand_in.queue_chat_content(" \n\t ");
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto refused = apply_history_post_process_action(app, *history, with_actions(), full, 7);
    ASSERT_TRUE(refused.is_err()) << attempt;
    EXPECT_EQ(refused.error(), "NO_AI_MODEL_CONFIGURED");
  }
  // Two attempts made two requests, so a failed or blank answer is not retried within a call.
  EXPECT_EQ(stand_in.chat_requests().size(), 2u);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM transcription_history WHERE post_processed_text IS NOT NULL"), "0\n");
  EXPECT_EQ(updates(), 0u);
}

TEST_F(Rewrite, RewriteOfTheTranscriptIsStoredBesideIt) {
  const auto id = insert_row("", FIXTURE_NOW, false, " hello there ");
  // An earlier rewrite with another key is in place, so the test shows all three columns being
  // replaced together.
  sql("UPDATE transcription_history SET post_processed_text = 'Older rewrite', post_process_prompt = 'old', "
      "post_process_action_key = 3");
  // No answer queued: the stand-in upper-cases the user text it was sent,
  // so the answer shows the source was the trimmed transcript.
  auto first = apply_history_post_process_action(app, *history, with_actions(), id, 7);
  ASSERT_TRUE(first.is_ok()) << first.error();
  EXPECT_EQ(*first, "HELLO THERE");
  // The transcript keeps its outer spaces in the database; trimming applies to what is sent.
  EXPECT_EQ(sql("SELECT transcription_text, post_processed_text, post_process_prompt, post_process_action_key "
                "FROM transcription_history"),
            " hello there |HELLO THERE|Shorten|7\n");
  // The first action of a key wins; the model is the provider's.
  auto requests = stand_in.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  // Action 7 names no model, so the request uses the one set for the provider.
  EXPECT_EQ(requests[0].body["model"], "stand-in-small");
  EXPECT_NE(requests[0].body["messages"][0]["content"].get<std::string>().find("Shorten"), std::string::npos);
  // The prompt travels in the first message and the transcript alone in the last.
  EXPECT_EQ(requests[0].body["messages"].back()["content"], "hello there");

  // An action naming its own model; the answer is stored trimmed.
  stand_in.queue_chat_content("  Hi there.\n");
  auto second = apply_history_post_process_action(app, *history, with_actions(), id, 9);
  ASSERT_TRUE(second.is_ok()) << second.error();
  EXPECT_EQ(*second, "Hi there.");
  EXPECT_EQ(sql("SELECT transcription_text, post_processed_text, post_process_prompt, post_process_action_key "
                "FROM transcription_history"),
            " hello there |Hi there.|Be formal|9\n");
  requests = stand_in.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  // Action 9's own model takes the place of the provider's.
  EXPECT_EQ(requests[1].body["model"], "stand-in-big");
  // The source is the transcript again and not the HELLO THERE stored by the first call, so
  // repeated rewrites do not build on each other.
  EXPECT_EQ(requests[1].body["messages"].back()["content"], "hello there");
  EXPECT_EQ(updates(), 2u);
  EXPECT_TRUE(stand_in.refusals().empty());
}

}  // namespace
}  // namespace brindlow::commands::history
