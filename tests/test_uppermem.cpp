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
