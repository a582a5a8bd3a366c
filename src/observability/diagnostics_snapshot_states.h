#pragma once
// The two microphone verdicts of the runtime diagnostics snapshot. The
// audio manager's header names them too, so this header stays free of the
// JSON codec: their tables are only declared here.

#include <cstdint>

namespace brindlow::json {
template <class E>
class EnumTable;
}

namespace brindlow::observability {

// Declaration order is fixed; JSON texts "unknown", "silent", "weak",
// "healthy", "hot".
enum class AudioInputLevelState : std::uint8_t { Unknown, Silent, Weak, Healthy, Hot };
// JSON texts "unknown", "granted", "denied".
enum class MicrophonePermissionState : std::uint8_t { Unknown, Granted, Denied };

const json::EnumTable<AudioInputLevelState>& json_enum_table(AudioInputLevelState);
const json::EnumTable<MicrophonePermissionState>& json_enum_table(MicrophonePermissionState);

}  // namespace brindlow::observability
