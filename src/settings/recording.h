#pragma once
// How a recording starts and stops, and how long unsaved history is kept.

#include <cstdint>

#include "common/json/enumeration.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

enum class RecordingMode : std::uint8_t {
  Toggle,      // one press starts, the next stops
  PushToTalk,  // records while the shortcut is held
  AlwaysOn,    // voice activity decides where utterances start and end
};
const json::EnumTable<RecordingMode>& json_enum_table(RecordingMode);

// PreserveLimit survives only so that older files still read (also from the
// text "never"); every user treats it as Months3.
enum class RecordingRetentionPeriod : std::uint8_t { PreserveLimit, Days3, Weeks2, Months3 };
const json::EnumTable<RecordingRetentionPeriod>& json_enum_table(RecordingRetentionPeriod);

// The period a clean-up applies: PreserveLimit becomes Months3.
RecordingRetentionPeriod effective_retention(RecordingRetentionPeriod period);
// Span of the effective period in seconds (3, 14 or 90 days).
std::uint64_t retention_seconds(RecordingRetentionPeriod period);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& recording_mode_type();
const catalogue::NamedType& recording_retention_period_type();

}  // namespace brindlow::settings
