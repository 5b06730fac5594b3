#include "gmem.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstring>
#include <new>

#include "support/ErrorCapture.h"

TEST(gmem, ZeroSizeGivesNullSilently) {
  StderrCapture cap;
  void *p = gmalloc(0);
  EXPECT_EQ(p, nullptr);
  gfree(p);
  gfree(nullptr);
  EXPECT_EQ(grealloc(nullptr, 0), nullptr);
  EXPECT_EQ(cap.finish(), "");
}

TEST(gmem, ReallocKeepsContentsAndZeroReleases) {
  char *p = (char *)grealloc(nullptr, 4);  // null pointer: allocates
  ASSERT_NE(p, nullptr);
  memcpy(p, "abc", 4);
  p = (char *)grealloc(p, 100000);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  p = (char *)grealloc(p, 2);
  EXPECT_EQ(memcmp(p, "ab", 2), 0);
  // Size 0 releases the block (the leak checker would see it otherwise).
  EXPECT_EQ(grealloc(p, 0), nullptr);
}

TEST(gmem, CopyStringCopiesTerminator) {
  const char *src = "text";
  char *c = copyString(src);
  EXPECT_NE(c, src);
  EXPECT_STREQ(c, "text");
  gfree(c);
  char *e = copyString("");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], '\0');
  gfree(e);
}

#if defined(__SANITIZE_ADDRESS__)
#define VELLIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLIX_ASAN 1
#endif
#endif

// The sanitizer's allocator reports a failed allocation itself instead of
// returning null, so exhaustion is only checked in ordinary builds.
[[maybe_unused]] static void limitAddressSpace() {
  struct rlimit rl;
  rl.rlim_cur = rl.rlim_max = (rlim_t)1 << 30;
  setrlimit(RLIMIT_AS, &rl);
}

TEST(gmemDeathTest, ExhaustionPrintsOutOfMemoryAndExits1) {
#ifdef VELLIX_ASAN
  GTEST_SKIP() << "allocation failure is reported by the sanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        limitAddressSpace();
        gmalloc(INT_MAX);
      },
      testing::ExitedWithCode(1), "^Out of memory\n$");
  EXPECT_EXIT(
      {
        limitAddressSpace();
        void *p = gmalloc(16);
        grealloc(p, INT_MAX);
      },
      testing::ExitedWithCode(1), "^Out of memory\n$");
#endif
}

// A size computed in int that overflowed arrives negative: it must end the
// program like exhaustion, never hand back a null block to write through.
TEST(gmemDeathTest, NegativeOrOverflowingSizeIsOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gmalloc(-16), testing::ExitedWithCode(1), "^Out of memory\n$");
  EXPECT_EXIT(
      {
        void *p = gmalloc(16);
        grealloc(p, -16);
      },
      testing::ExitedWithCode(1), "^Out of memory\n$");
  // 2^27 elements of 16 bytes: 2^31 bytes, one more than an int holds.
  EXPECT_EXIT(greallocn(nullptr, 1LL << 27, 16), testing::ExitedWithCode(1), "^Out of memory\n$");
  EXPECT_EXIT(greallocn(nullptr, -1, 16), testing::ExitedWithCode(1), "^Out of memory\n$");
}

// operator new failing ends the process as gmalloc does, not with an
// uncaught std::bad_alloc (an abort).
TEST(gmemDeathTest, FailingNewIsOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setOutOfMemoryHandler();
        std::new_handler handler = std::get_new_handler();
        if (handler) {
          handler();
        }
      },
      testing::ExitedWithCode(1), "^Out of memory\n$");
}

TEST(gmem, ReallocnSizesInSixtyFourBits) {
  char *p = (char *)greallocn(nullptr, 1000, 3);
  ASSERT_NE(p, nullptr);
  p[2999] = 'x';
  EXPECT_EQ(greallocn(p, 0, 3), nullptr);
}
