#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/module.h"

namespace {

TEST(Version, RecordAsPublished) {
  const NuqLibVersion* v = NUQ(nuqchGetLibVersion)();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->versionMajor, 4);
  EXPECT_EQ(v->versionMinor, 0);
  EXPECT_EQ(v->buildHigh, 19);
  EXPECT_EQ(v->buildLow, 14);
  const char code[4] = {nuqtest::variantCode()[0], nuqtest::variantCode()[1], 0, 0};
  EXPECT_EQ(std::memcmp(v->cpuCode, code, 4), 0);
  // The record keeps the name the interface has always reported: the DLL's
  // file name on Windows, nuqch<code>.so on Linux, where the file itself is
  // libnuqch<code>.so.4.0.19.14 (the system's naming, for ldconfig and -l).
  EXPECT_STREQ(v->moduleName, nuqtest::moduleRecordName());
#if defined(_WIN32)
  EXPECT_STREQ(v->moduleName, nuqtest::moduleFile());
#else
  EXPECT_EQ(std::string("lib") + v->moduleName + ".4", nuqtest::moduleFile());
#endif
  EXPECT_STREQ(v->versionText, "v4.0");
  EXPECT_STREQ(v->buildDateText, "Oct 13 2003");
}

TEST(Version, SameRecordOnEveryCall) {
  const NuqLibVersion* first = NUQ(nuqchGetLibVersion)();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NUQ(nuqchGetLibVersion)(), first);
}

}  // namespace
