#include <string>

#include <gtest/gtest.h>

#include "common/json/json.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"

namespace brindlow::settings {
namespace {

TEST(AppSettingsRecord, DefaultRecordRoundTripsThroughEveryWriter) {
  const AppSettings defaults = get_default_settings();
  const std::string pretty = json::to_pretty(defaults);
  auto from_text = json::from_text<AppSettings>(pretty);
  ASSERT_TRUE(from_text.is_ok()) << from_text.error();
  EXPECT_EQ(*from_text, defaults);
  auto from_value = json::from_value<AppSettings>(json::to_value(defaults));
  ASSERT_TRUE(from_value.is_ok()) << from_value.error();
  EXPECT_EQ(*from_value, defaults);
  EXPECT_EQ(json::to_value(defaults).size(), AppSettings::FIELD_COUNT);
}

}  // namespace
}  // namespace brindlow::settings
