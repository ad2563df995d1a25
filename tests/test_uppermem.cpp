#include <gtest/gtest.h>

#include "GP2xUpperMemory.h"

// Every test starts from the table as start-up leaves it.
class UpperMemory : public ::testing::Test {
protected:
    void SetUp() override { InitUpperMem(); }
    void TearDown() override { InitUpperMem(); }
    static int Block(void *p) { return (int)(((uint8_t *)p - UpperMem) / 1024); }
};

TEST_F(UpperMemory, FirstFitFromBlockZero)
{
    uint32_t phys = 0;
    void *a = UpperMalloc(153600, &phys);
    EXPECT_EQ(a, (void *)UpperMem);
    EXPECT_EQ(phys, 0x2000000u);
    EXPECT_EQ(TakenSize[0], 150);
    EXPECT_EQ(Block(UpperMalloc(1, NULL)), 150);
    EXPECT_EQ(Block(UpperMalloc(1024, NULL)), 151);
    EXPECT_EQ(Block(UpperMalloc(1025, NULL)), 152);
    EXPECT_EQ(TakenSize[152], 2);
}

TEST_F(UpperMemory, ReservedRunsAndTheFreeStretches)
{
    EXPECT_EQ(TakenSize[17412], 150);
    EXPECT_EQ(TakenSize[19972], 150);
    EXPECT_EQ(TakenSize[22528], 32);

    testing::internal::CaptureStdout();
    EXPECT_EQ(UpperMalloc(17413 * 1024, NULL), nullptr);
    EXPECT_EQ(UpperMalloc(0, NULL), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "UpperMalloc: Out of memory... not good!\nUpperMalloc: Out of memory... not good!\n");

    EXPECT_EQ(Block(UpperMalloc(17412 * 1024, NULL)), 0);
    EXPECT_EQ(Block(UpperMalloc(2411 * 1024, NULL)), 22560);  // too big for 17562..19971
    EXPECT_EQ(Block(UpperMalloc(2410 * 1024, NULL)), 17562);
    EXPECT_EQ(Block(UpperMalloc(2406 * 1024, NULL)), 20122);
    // 10208 - 2411 blocks are left at the top, and nothing runs past block 32767.
    testing::internal::CaptureStdout();
    EXPECT_EQ(UpperMalloc(7798 * 1024, NULL), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Block(UpperMalloc(7797 * 1024, NULL)), 22560 + 2411);
}

TEST_F(UpperMemory, FreedRunsAreReused)
{
    void *a = UpperMalloc(10 * 1024, NULL);
    void *b = UpperMalloc(10 * 1024, NULL);
    EXPECT_EQ(Block(b), 10);
    UpperFree(a);
    EXPECT_EQ(Block(UpperMalloc(11 * 1024, NULL)), 20);
    EXPECT_EQ(Block(UpperMalloc(10 * 1024, NULL)), 0);
}

TEST_F(UpperMemory, AllocationIsZeroFilled)
{
    uint8_t *a = (uint8_t *)UpperMalloc(3000, NULL);
    memset(a, 0xAB, 3000);
    UpperFree(a);
    uint8_t *b = (uint8_t *)UpperMalloc(3000, NULL);
    ASSERT_EQ(a, b);
    for (int i = 0; i < 3000; i++)
        ASSERT_EQ(b[i], 0) << i;
}

TEST_F(UpperMemory, BadFrees)
{
    void *a = UpperMalloc(10 * 1024, NULL);
    char msg[64];

    // Inside a run: a block start, so no message, and nothing is freed.
    testing::internal::CaptureStderr();
    UpperFree(UpperMem + 1024);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TakenSize[0], 10);

    // Not a block start: reported, and the run at block 0 is freed all the same.
    testing::internal::CaptureStderr();
    UpperFree(UpperMem + 10);
    snprintf(msg, sizeof(msg), "UpperFree error: %p\n", (void *)(UpperMem + 10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), msg);
    EXPECT_EQ(TakenSize[0], 0);

    // Twice: nothing the second time.
    testing::internal::CaptureStderr();
    UpperFree(a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    UpperFree(NULL);
    snprintf(msg, sizeof(msg), "UpperFree of not UpperMalloced mem: %p\n", (void *)NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), msg);
}

// Wherever the window lies, a pointer a whole 4 GB away from one of its
// blocks is none of them: NULL below a window at a 4 GB boundary, and
// pointers 4 GB above and below block 0.
TEST_F(UpperMemory, PointersFourGigabytesAwayAreNoBlocks)
{
    if (sizeof(void *) <= 4)
        GTEST_SKIP() << "a 32-bit pointer cannot lie 4 GB away";
    UpperMalloc(10 * 1024, NULL);
    uint8_t *window = UpperMem;
    const uint64_t far = (uint64_t)1 << 32;
    const struct { const char *what; uint8_t *at; uintptr_t p; } cases[] = {
        { "NULL, window at 28 GB", (uint8_t *)(uintptr_t)(7 * far), 0 },
        { "4 GB above block 0", window, (uintptr_t)window + (uintptr_t)far },
        { "4 GB below block 0", window, (uintptr_t)window - (uintptr_t)far },
    };
    for (auto &c : cases) {
        // UpperFree reads only the table, never the window's memory.
        UpperMem = c.at;
        testing::internal::CaptureStderr();
        UpperFree((void *)c.p);
        std::string err = testing::internal::GetCapturedStderr();
        UpperMem = window;
        char msg[80];
        snprintf(msg, sizeof(msg), "UpperFree of not UpperMalloced mem: %p\n", (void *)c.p);
        EXPECT_EQ(err, msg) << c.what;
        EXPECT_EQ(TakenSize[0], 10) << c.what;
    }
}
