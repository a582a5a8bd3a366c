#include "settings/recording.h"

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
  switch (effective_retention(period)) {
    case RecordingRetentionPeriod::Days3: return 259'200;
    case RecordingRetentionPeriod::Weeks2: return 1'209'600;
    default: return 7'776'000;
  }
}

}  // namespace brindlow::settings
