#include "GString.h"

#include <gtest/gtest.h>

TEST(GString, BufferMovesOnlyWhenSizeStepChanges) {
  GString s;
  for (int i = 0; i < 255; ++i) s.append('x');
  const char *p255 = s.getCString();
  s.append('y');  // 256 bytes: size(255)=256, size(256)=512
  const char *p256 = s.getCString();
  EXPECT_NE(p255, p256);
  for (int i = 0; i < 255; ++i) s.append('z');
  EXPECT_EQ(s.getLength(), 511);
  EXPECT_EQ(s.getCString(), p256);
}
