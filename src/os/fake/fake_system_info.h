/*
 * Answers each query with the matching public field; there is no lock, so set the fields before
 * other threads read them.
 */
#pragma once
// Machine facts a test sets directly.

#include "os/system_info.h"

namespace brindlow::os {

struct FakeSystemInfo final : SystemInfo {
  std::vector<std::string> brands;
  std::uint64_t memory_bytes = 0;
  std::optional<std::int64_t> online;

  std::vector<std::string> processor_brands() const override { return brands; }
  std::uint64_t total_memory_bytes() const override { return memory_bytes; }
  std::optional<std::int64_t> processors_online() const override { return online; }
};

}  // namespace brindlow::os
