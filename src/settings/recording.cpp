/*
 * Maps the recording mode and the retention period to their JSON texts, describes both for the
 * front-end catalogue, and turns a retention period into seconds. The JSON tables and the
 * catalogue entries repeat the same texts by hand, so a new value needs a row in both. The span is
 * computed in two steps: the stored period is first reduced to the one that applies, then looked
 * up.
 */
#include "settings/recording.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

const json::EnumTable<RecordingMode>& json_enum_table(RecordingMode) {
  static const json::EnumTable<RecordingMode> TABLE({
      {"toggle", RecordingMode::Toggle},
      {"push_to_talk", RecordingMode::PushToTalk},
      {"always_on", RecordingMode::AlwaysOn},
  });
  return TABLE;
}

const json::EnumTable<RecordingRetentionPeriod>& json_enum_table(RecordingRetentionPeriod) {
  // Two texts lead to PreserveLimit, "never" being marked as the alias. The catalogue entry below
  // leaves the alias out, so the front end is told of four values while five texts can be read.
  static const json::EnumTable<RecordingRetentionPeriod> TABLE({
      {"never", RecordingRetentionPeriod::PreserveLimit, json::ALIAS},
      {"preserve_limit", RecordingRetentionPeriod::PreserveLimit},
      {"days3", RecordingRetentionPeriod::Days3},
      {"weeks2", RecordingRetentionPeriod::Weeks2},
      {"months3", RecordingRetentionPeriod::Months3},
  });
  return TABLE;
}

RecordingRetentionPeriod effective_retention(RecordingRetentionPeriod period) {
  return period == RecordingRetentionPeriod::PreserveLimit ? RecordingRetentionPeriod::Months3 : period;
}

std::uint64_t retention_seconds(RecordingRetentionPeriod period) {
  // Switching on the effective period means PreserveLimit needs no case of its own: it arrives
  // here as Months3 and yields 90 days.
  switch (effective_retention(period)) {
    // Days times 86,400: 3 give 259,200, 14 give 1,209,600 and 90 give 7,776,000.
    case RecordingRetentionPeriod::Days3: return 259'200;
    case RecordingRetentionPeriod::Weeks2: return 1'209'600;
    // Months3 lands here, and so would an enumerator added later without its own case; the default
    // label also keeps compilers from warning about it.
    default: return 7'776'000;
  }
}

const catalogue::NamedType& recording_mode_type() {
  static const catalogue::NamedType TYPE{
      "RecordingMode", " How the user starts and stops a recording session.\n\n Replaces the two booleans `push_to_talk` and `always_on_microphone` that\n previously co-existed and could produce an ambiguous combined state.\n\n ## Migration (T11)\n - Old `push_to_talk = true`         → `RecordingMode::PushToTalk`\n - Old `always_on_microphone = true`  → `RecordingMode::AlwaysOn`\n - Both `false`                       → `RecordingMode::Toggle`", {"src/settings/recording.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("RecordingMode", {{"toggle", " Press shortcut once to start, press again to stop."}, {"push_to_talk", " Hold shortcut to record, release to stop."}, {"always_on", " Microphone is always listening; VAD decides when a utterance starts/ends."}});
      }};
  return TYPE;
}

const catalogue::NamedType& recording_retention_period_type() {
  static const catalogue::NamedType TYPE{
      "RecordingRetentionPeriod", "", {"src/settings/recording.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("RecordingRetentionPeriod", {{"preserve_limit", " Kept for deserialization compatibility with older settings files.\n Treated as `Months3` at runtime — \"never delete indefinitely\" is not\n a GDPR-compliant default."}, {"days3"}, {"weeks2"}, {"months3"}});
      }};
  return TYPE;
}

}  // namespace brindlow::settings
