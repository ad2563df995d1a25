// The register backend on the blitter model: the register sequences it
// writes, the model's rule that an operation happens only when the CPU waits
// for it, and the pixels of the two backends compared operation by operation
// and frame by frame. A build with the register backend (PP_BACKEND=regs)
// also links the software backend's table beside it; Use puts the portable
// code on either one, and every other test of the program runs on the
// registers, the build's own.
#ifdef PP_REGS_MODEL

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GP2xSurface.h"
#include "GP2xUpperMemory.h"
#include "Platform.h"
#include "model/BlitterModel.h"
#include "regs/Regs.h"

#ifndef PP_CORE_ONLY
#include "Font.h"
#include "LoopFixture.h"
#include "Music.h"
#endif

enum Which { REGS, SOFT };
// Called with each frame the software backend shows; the model has its own.
static void (*SoftOnShow)(const uint16_t *frame);

// The software backend hands the back buffer itself to the screen; for the
// comparison it is put where the console's display scans a frame out.
static void SoftFlipShown()
{
    SoftBackend.Flip();
    uint16_t *fb = (uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET);
    memcpy(fb, UpperMem + BACKBUFFER_OFFSET, SCREEN_BYTES);
    if (SoftOnShow)
        SoftOnShow(fb);
}

// The software backend, telling SoftOnShow of every frame it shows.
static DisplayBackend SoftShowing;

// Switches backends with the model idle, so nothing started is lost.
static void Use(Which b)
{
    RegsBackend.Wait();
    if (b == SOFT) {
        SoftShowing = SoftBackend;
        SoftShowing.Flip = SoftFlipShown;
        SoftBackend.Init();
        Backend = &SoftShowing;
    } else {
        Backend = &RegsBackend;
    }
}

static uint16_t *FrameBuffer() { return (uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET); }

static std::string Access(int write, uint32_t off, uint32_t v)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%s %02X %08X", write ? "W" : "R", off, v);
    return buf;
}
static std::string W(uint32_t off, uint32_t v) { return Access(1, off, v); }
static std::string R(uint32_t off, uint32_t v) { return Access(0, off, v); }

// The accesses logged since ModelLogStart, and logging stopped.
static std::vector<std::string> Trace()
{
    ModelLogOn = 0;
    std::vector<std::string> t;
    for (int i = 0; i < ModelLogCount; i++)
        t.push_back(Access(ModelLog[i].Write, ModelLog[i].Offset, ModelLog[i].Value));
    return t;
}

// Every test starts on the register backend with an idle model, a fresh
// block table and nothing unexpected counted.
class Blitter : public ::testing::Test {
protected:
    int expectFaults = 0;
    void SetUp() override
    {
        Use(REGS);
        ModelReset();
        InitUpperMem();
    }
    void TearDown() override
    {
        RegsBackend.Wait();
        EXPECT_EQ(ModelFaults, expectFaults);
        Use(REGS);
        ModelReset();
        SoftOnShow = NULL;
        InitUpperMem();
    }
    static int Count(const Surface &s, int colour)
    {
        int n = 0;
        for (int i = 0; i < s.Width * s.Height; i++)
            n += s.Pixels[i] == colour;
        return n;
    }
};

/*
** Register sequences
*/

TEST_F(Blitter, FillOfA100x50Surface)
{
    Surface s(100, 50);
    ASSERT_EQ(s.PhysAddr, 0x2000000u);
    ModelLogStart();
    s.Fill(0x1234);
    EXPECT_EQ(Trace(), (std::vector<std::string>{
        R(0x34, 0),   // idle: the wait reads once
        W(0x00, 0x60), W(0x04, 0x2000000), W(0x08, 200), W(0x20, 0x30),
        W(0x24, 0x1234), W(0x28, 0x1234), W(0x2C, 0x00320064), W(0x30, 0x3F0),
        W(0x34, 1),
    }));
    // Started, not carried out: the CPU still sees black.
    EXPECT_EQ(Count(s, 0), 100 * 50);
    ModelLogStart();
    s.WaitForBlitFinish();
    EXPECT_EQ(Trace(), (std::vector<std::string>{ R(0x34, 1), R(0x34, 0) }));
    EXPECT_EQ(Count(s, 0x1234), 100 * 50);
}

TEST_F(Blitter, GlyphDrawFromTheFontSheet)
{
    Surface sheet(128, 80);
    uint32_t p = sheet.PhysAddr;
    ModelLogStart();
    sheet.Draw(TVector(8, 16), TVector(8, 8), TVector(13, 0), NULL);
    EXPECT_EQ(Trace(), (std::vector<std::string>{
        R(0x34, 0),
        W(0x00, 0x70), W(0x04, 0x3381000 + 26), W(0x08, 640),
        W(0x0C, 0x1A0), W(0x10, p + 2 * (16 * 128 + 8)), W(0x14, 256),
        W(0x20, 0), W(0x2C, 0x00080008), W(0x30, 0xF81F0BCC),
        W(0x34, 1),
    }));
}

TEST_F(Blitter, OddSourceAndDestinationX)
{
    Surface a(40, 10), b(40, 10);
    ModelLogStart();
    a.Draw(TVector(3, 1), TVector(5, 2), TVector(7, 2), &b);
    std::vector<std::string> t = Trace();
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[1], W(0x00, 0x70));
    EXPECT_EQ(t[2], W(0x04, b.PhysAddr + 2 * (2 * 40 + 7)));
    EXPECT_EQ(t[4], W(0x0C, 0x1B0));
    EXPECT_EQ(t[5], W(0x10, a.PhysAddr + 2 * (1 * 40 + 3)));
    EXPECT_EQ(t[8], W(0x2C, 0x00020005));
}

TEST_F(Blitter, OnePixelBox)
{
    Surface s(8, 8);
    ModelLogStart();
    s.DrawBox(TVector(3, 4), TVector(3, 4), 0xABCD);
    EXPECT_EQ(Trace(), (std::vector<std::string>{
        R(0x34, 0),
        W(0x00, 0x70), W(0x04, 0x2000000 + 2 * (4 * 8 + 3)), W(0x08, 16), W(0x20, 0x30),
        W(0x24, 0xABCD), W(0x28, 0xABCD), W(0x2C, 0x00010001), W(0x30, 0x3F0),
        W(0x34, 1),
    }));
}

TEST_F(Blitter, FlipCopiesTheBackBufferToTheFrameBuffer)
{
    Surface empty(0, 0);
    ModelLogStart();
    empty.Flip();
    EXPECT_EQ(Trace(), (std::vector<std::string>{
        R(0x34, 0),
        W(0x00, 0x60), W(0x04, 0x3101000), W(0x08, 640),
        W(0x0C, 0x1A0), W(0x10, 0x3381000), W(0x14, 640),
        W(0x20, 0), W(0x2C, 0x00F00140), W(0x30, 0x7CC),
        W(0x34, 1),
    }));
}

// Each operation waits for the one before: a second fill finds the first
// still running, carries it out and only then programs its own.
TEST_F(Blitter, EachOperationWaitsForThePreviousOne)
{
    Surface s(4, 1);
    s.Fill(1);
    ModelLogStart();
    s.DrawBox(TVector(1, 0), TVector(2, 0), 2);
    std::vector<std::string> t = Trace();
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], R(0x34, 1));
    EXPECT_EQ(t[1], R(0x34, 0));
    EXPECT_EQ(s.Pixels[1], 1);   // the box itself is only started
    s.WaitForBlitFinish();
    EXPECT_EQ(std::vector<uint16_t>(s.Pixels, s.Pixels + 4), (std::vector<uint16_t>{ 1, 2, 2, 1 }));
    EXPECT_EQ(ModelOps, 2);
}

// Clipped to nothing: not one register access, not even the wait, so an
// operation still running stays so.
TEST_F(Blitter, NothingLeftAfterClippingTouchesNoRegister)
{
    Surface src(16, 16), empty(0, 0), screen;
    struct { const char *what; std::function<void()> draw; } cases[] = {
        { "dst.X 320 on the back buffer", [&] { src.Draw(TVector(0, 0), TVector(20, 8), TVector(320, 0), NULL); } },
        { "src left of the surface", [&] { src.Draw(TVector(-16, 0), TVector(16, 8), TVector(0, 0), NULL); } },
        { "below the target", [&] { src.Draw(TVector(0, 0), TVector(8, 8), TVector(0, 240), NULL); } },
        { "zero height", [&] { src.Draw(TVector(0, 0), TVector(8, 0), TVector(0, 0), NULL); } },
        { "from an empty surface", [&] { empty.Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL); } },
        { "fill of an empty surface", [&] { empty.Fill(0x1234); } },
        { "box left of the surface", [&] { screen.DrawBox(TVector(-10, -10), TVector(-1, 400), 7); } },
        { "fat line outside", [&] { screen.DrawFatLine(TVector(-20, 5), TVector(-10, 5), 2, 2, 7); } },
        { "tiles of an empty surface", [&] { empty.DrawTiled(TVector(0, 0), TVector(50, 50), TVector(0, 0), NULL); } },
    };
    for (auto &c : cases) {
        src.Fill(0x5555);   // left running
        ModelLogStart();
        c.draw();
        EXPECT_EQ(Trace(), std::vector<std::string>()) << c.what;
        EXPECT_EQ(ModelPending(), 1) << c.what;
        src.WaitForBlitFinish();
    }
}

TEST_F(Blitter, WaitAndFlush)
{
    Surface s(4, 4);
    ModelLogStart();
    s.WaitForBlitFinish();
    s.Flush();   // the cache call touches no blitter register
    EXPECT_EQ(Trace(), (std::vector<std::string>{ R(0x34, 0) }));
}

/*
** Start-up
*/

TEST_F(Blitter, StartUpMapsTheModelAndSetsTheClocks)
{
    memregs16[SYS_CLK_IO >> 1] = 0x0003;
    memregs16[SYS_CLK_GFX >> 1] = 0;
    InitGP2xSurface();
    EXPECT_EQ(memregs16[SYS_CLK_GFX >> 1], 0xFFFF);
    EXPECT_EQ(memregs16[SYS_CLK_IO >> 1], 0x0403);   // bit 10 set, the others kept
    EXPECT_EQ((void *)memregs32, (void *)memregs16);
    EXPECT_EQ(fb0, (void *)(UpperMem + FRAMEBUFFER_OFFSET));
    EXPECT_NE(blitter32, nullptr);
    int fd = memfd;
    ASSERT_GE(fd, 0);
    DestroyGP2xSurface();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);   // closed
    InitGP2xSurface();
}

TEST_F(Blitter, AFailedOpenOrMappingLeavesTheRestUndone)
{
    // The clocks are set only once everything is mapped.
    struct { int refuseOpen; uint32_t refusePhys; const char *out; bool regs, fb, blit; } cases[] = {
        { 1, 0, "Open /dev/mem failed\n", false, false, false },
        { 0, SYSREGS_PHYS, "", false, false, false },
        { 0, FRAMEBUFFER_PHYS, "", true, false, false },
        { 0, BLITTER_PHYS, "", true, true, false },
    };
    volatile uint16_t *sys = memregs16;
    for (auto &c : cases) {
        DestroyGP2xSurface();
        sys[SYS_CLK_GFX >> 1] = 0;
        memregs16 = NULL;
        memregs32 = NULL;
        fb0 = NULL;
        blitter32 = NULL;
        ModelRefuseOpen = c.refuseOpen;
        ModelRefusePhys = c.refusePhys;
        testing::internal::CaptureStdout();
        InitGP2xSurface();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(memregs16 != NULL, c.regs) << std::hex << c.refusePhys;
        EXPECT_EQ(fb0 != NULL, c.fb) << std::hex << c.refusePhys;
        EXPECT_EQ(blitter32 != NULL, c.blit) << std::hex << c.refusePhys;
        EXPECT_EQ(sys[SYS_CLK_GFX >> 1], 0) << std::hex << c.refusePhys;
        ModelRefuseOpen = 0;
        ModelRefusePhys = 0;
    }
    DestroyGP2xSurface();
    InitGP2xSurface();
    EXPECT_NE(blitter32, nullptr);
}

/*
** The model itself
*/

// A backend that programs before it has waited is caught, and its writes do
// not reach the operation in flight.
TEST_F(Blitter, ModelRefusesRegistersWrittenWhileBusy)
{
    Surface s(4, 1);
    s.Fill(0x1111);
    testing::internal::CaptureStderr();
    BlitWrite(BLIT_PAT_FG, 0x2222);
    BlitWrite(BLIT_STATUS, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("register written while busy"), std::string::npos) << err;
    EXPECT_NE(err.find("started while busy"), std::string::npos) << err;
    s.WaitForBlitFinish();
    EXPECT_EQ(Count(s, 0x1111), 4);
    EXPECT_EQ(ModelOps, 1);
    expectFaults = 2;
}

// The hardware takes the first pixel's half-word from the control bit: a
// backend that forgot it would draw one pixel off.
TEST_F(Blitter, ModelPlacesTheFirstPixelByTheControlBit)
{
    Surface s(8, 1);
    RegsBackend.Wait();
    testing::internal::CaptureStderr();
    BlitWrite(BLIT_DST_CTRL, BLIT_DST_16BPP);   // bit 4 missing for X 3
    BlitWrite(BLIT_DST_ADDR, s.PhysAddr + 6);
    BlitWrite(BLIT_DST_STRIDE, 16);
    BlitWrite(BLIT_PAT_CTRL, BLIT_PAT_SOLID);
    BlitWrite(BLIT_PAT_FG, 9);
    BlitWrite(BLIT_PAT_BG, 9);
    BlitWrite(BLIT_SIZE, 2 | (1 << 16));
    BlitWrite(BLIT_OP, BLIT_OP_FILL);
    BlitWrite(BLIT_STATUS, 1);
    RegsBackend.Wait();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("odd-X bit"), std::string::npos) << err;
    EXPECT_EQ(std::vector<uint16_t>(s.Pixels, s.Pixels + 8), (std::vector<uint16_t>{ 0, 0, 9, 9, 0, 0, 0, 0 }));
    expectFaults = 1;
}

/*
** The CPU and the blitter
*/

// A frame that draws with the CPU before waiting for the backdrop's copy:
// at once on the software backend, so the line survives either way; on the
// blitter the copy lands after the line and covers it.
TEST_F(Blitter, CpuDrawingBeforeTheWaitIsCoveredByTheBlitter)
{
    struct { Which b; bool waits; int line; } cases[] = {
        { SOFT, true, 91 }, { SOFT, false, 91 }, { REGS, true, 91 }, { REGS, false, 0 },
    };
    for (auto &c : cases) {
        Use(c.b);
        Surface backdrop(320, 240), screen;
        for (int i = 0; i < 320 * 240; i++)
            backdrop.Pixels[i] = 0x0841;
        memset(FrameBuffer(), 0, SCREEN_BYTES);
        backdrop.Draw(TVector(0, 0), TVector(320, 240), TVector(0, 0), NULL);
        if (c.waits)
            screen.WaitForBlitFinish();
        screen.DrawLine(TVector(10, 10), TVector(100, 10), 0xFD90);
        screen.Flip();
        screen.WaitForBlitFinish();
        int line = 0;
        for (int x = 0; x < 320; x++)
            line += FrameBuffer()[10 * 320 + x] == 0xFD90;
        EXPECT_EQ(line, c.line) << (c.b == SOFT ? "soft" : "regs") << (c.waits ? " waiting" : " not waiting");
        EXPECT_EQ(FrameBuffer()[0], 0x0841);
    }
}

/*
** Both backends, operation by operation
*/

// Pixels with the key and values one bit away from it.
static uint16_t AnyPixel(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0: return COLOUR_KEY;
    case 1: return (uint16_t)(COLOUR_KEY ^ (1u << (rng() % 16)));
    default: return (uint16_t)rng();
    }
}

struct OpRun {
    std::vector<std::vector<uint16_t>> checkpoints;
    int shown = 0;
};

static int SoftShown;
static void CountSoftShow(const uint16_t *) { SoftShown++; }

// A seeded random sequence of every blitter-drawn operation, with clipping
// on every side, odd X, the key, and CPU drawing after waits, on a fixed set
// of surfaces. Every 50 operations the blitter is waited for and all the
// pixels are kept.
static OpRun RunOps(Which b, unsigned seed)
{
    Use(b);
    ModelReset();
    SoftShown = 0;
    SoftOnShow = CountSoftShow;
    InitUpperMem();
    std::mt19937 rng(seed);
    Surface a(37, 29), sheet(128, 80), tile(16, 16), big(201, 133), screen;
    Surface *all[] = { &a, &sheet, &tile, &big, &screen };
    for (Surface *s : all)
        for (int i = 0; i < s->Width * s->Height; i++)
            s->Pixels[i] = AnyPixel(rng);
    for (int i = 0; i < 320 * 240; i++)
        FrameBuffer()[i] = (uint16_t)rng();

    auto pick = [&] { return all[rng() % 5]; };
    auto coord = [&](int range) { return (int)(rng() % (range + 100)) - 50; };
    auto colour = [&] { return rng() % 8 == 0 ? COLOUR_KEY : (int)(rng() & 0x1FFFF); };
    OpRun run;
    for (int n = 1; n <= 1500; n++) {
        Surface *s = pick(), *t = pick();
        if (s == t)   // overlapping copies are left open
            t = s == &screen ? &big : &screen;
        switch (rng() % 9) {
        case 0:
            t->Fill(colour());
            break;
        case 1:
            t->DrawBox(TVector(coord(t->Width), coord(t->Height)), TVector(coord(t->Width), coord(t->Height)), colour());
            break;
        case 2: case 3: {
            TVector src(coord(s->Width), coord(s->Height)), size(rng() % 200, rng() % 150);
            TVector dst(coord(t->Width), coord(t->Height));
            s->Draw(src, size, dst, t == &screen && rng() % 2 ? NULL : t);
            break;
        }
        case 4: {
            TVector src(rng() % s->Width, rng() % s->Height), size(rng() % 400, rng() % 300);
            s->DrawTiled(src, size, TVector(coord(t->Width), coord(t->Height)), t);
            break;
        }
        case 5: {
            int wa = (int)(rng() % 9) - 3, wb = (int)(rng() % 9) - 3;
            t->DrawFatLine(TVector(coord(t->Width), coord(t->Height)), TVector(coord(t->Width), coord(t->Height)),
                           wa, wb, colour());
            break;
        }
        case 6:
            s->Flip();
            break;
        case 7: {
            // The CPU draws only once the blitter has let go.
            t->WaitForBlitFinish();
            TVector p(rng() % t->Width, rng() % t->Height), q(rng() % t->Width, rng() % t->Height);
            t->DrawLine(p, q, colour());
            t->SetPixel(q, colour());
            t->Flush();
            break;
        }
        case 8:
            t->Flush();
            break;
        }
        if (n % 50 == 0) {
            screen.WaitForBlitFinish();
            std::vector<uint16_t> pixels;
            for (Surface *x : all)
                pixels.insert(pixels.end(), x->Pixels, x->Pixels + x->Width * x->Height);
            pixels.insert(pixels.end(), FrameBuffer(), FrameBuffer() + 320 * 240);
            run.checkpoints.push_back(pixels);
        }
    }
    run.shown = b == SOFT ? SoftShown : ModelShown;
    return run;
}

TEST_F(Blitter, RandomOperationsGiveTheSamePixelsOnBothBackends)
{
    for (unsigned seed : { 1u, 2u, 3u }) {
        OpRun soft = RunOps(SOFT, seed);
        OpRun regs = RunOps(REGS, seed);
        EXPECT_EQ(ModelFaults, 0);
        EXPECT_GT(ModelOps, 1000);
        EXPECT_GT(regs.shown, 50);
        EXPECT_EQ(regs.shown, soft.shown) << "seed " << seed;
        ASSERT_EQ(regs.checkpoints.size(), soft.checkpoints.size());
        for (size_t i = 0; i < soft.checkpoints.size(); i++) {
            const std::vector<uint16_t> &x = soft.checkpoints[i], &y = regs.checkpoints[i];
            size_t at = 0;
            while (at < x.size() && x[at] == y[at])
                at++;
            ASSERT_EQ(at, x.size()) << "seed " << seed << ", after operation " << (i + 1) * 50
                                    << ": first difference at pixel " << at;
        }
    }
}

/*
** Both backends, frame by frame
*/

#ifndef PP_CORE_ONLY

static uint16_t *BackBuffer() { return (uint16_t *)(UpperMem + BACKBUFFER_OFFSET); }

static uint64_t Hash(const uint16_t *p, int n)
{
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < n; i++) {
        h = (h ^ (p[i] & 0xFF)) * 1099511628211ull;
        h = (h ^ (p[i] >> 8)) * 1099511628211ull;
    }
    return h;
}

// The back buffer as each frame left it (read when the next frame begins,
// before anything is drawn into it) and every frame the display was given.
struct FrameRun {
    std::vector<uint64_t> back, shown;
    int32_t restarts = 0, finishes = 0;
    int faults = 0;
    std::string out;
};

static FrameRun *Recording;
static void RecordShown(const uint16_t *frame) { Recording->shown.push_back(Hash(frame, 320 * 240)); }

static void ExpectSameFrames(const std::vector<uint64_t> &soft, const std::vector<uint64_t> &regs, const char *what)
{
    size_t n = std::min(soft.size(), regs.size()), i = 0;
    while (i < n && soft[i] == regs[i])
        i++;
    EXPECT_EQ(i, n) << what << ": frame " << i + 1 << " differs";
    EXPECT_EQ(soft.size(), regs.size()) << what;
}

class BlitterFrames : public LoopTest {
protected:
    void TearDown() override
    {
        RegsBackend.Wait();
        Use(REGS);
        ModelReset();
        SoftOnShow = NULL;
        LoopTest::TearDown();
    }

    // A level larger than the screen, so the view scrolls to odd offsets as
    // its first force (at odd pixels) moves; walls the dots crash into and
    // scar, and goal on the right that the upper half of the spray reaches.
    void MakePack()
    {
        TestLevel l;
        l.w = 401;
        l.h = 301;
        l.field = [](int x, int y) {
            if (x > 300)
                return (uint32_t)GOAL_RGB;
            if ((x > 230 && x < 240 && y > 60 && y < 260) || (y > 280 && x > 100))
                return (uint32_t)WALL_RGB;
            return (uint32_t)FREE_RGB;
        };
        l.script = "Start(21, 150, -15, 40, 7) Succes(60) LevelName('FRAME BY FRAME')\n"
                   "Force(161, 121, 40) Force(301, 77, -35) Force(120, 240, 0)";
        Pack("frames.zip", { l });
    }

    // Frames from the pack menu (moved around, then left with START) into
    // the pack's level, steered and powered until a quit event; or the
    // level alone.
    FrameRun Play(Which b, bool menu)
    {
        Use(b);
        ModelReset();
        FrameRun run;
        Recording = &run;
        SoftOnShow = RecordShown;
        ModelOnShow = RecordShown;

        ScriptReset();
        ScriptOnFrame(CallFrameCheck);
        FrameCheck() = [](int) { Recording->back.push_back(Hash(BackBuffer(), 320 * 240)); };
        int f = 0;
        if (menu) {
            ScriptPress(20, BTN_DOWN);   // to QUIT
            ScriptPress(40, BTN_UP);     // back to the pack
            ScriptPress(60, BTN_START);
            f = 60;
        }
        ScriptPress(f + 20, BTN_RIGHT);   // held
        ScriptPress(f + 30, BTN_Y);       // power up, held
        ScriptRelease(f + 60, BTN_RIGHT);
        ScriptRelease(f + 70, BTN_Y);
        ScriptPress(f + 80, BTN_R);       // the next force
        ScriptPress(f + 85, BTN_DOWN);    // held
        ScriptPress(f + 90, BTN_B);       // power down, held
        ScriptRelease(f + 130, BTN_DOWN);
        ScriptRelease(f + 140, BTN_B);
        ScriptPress(f + 150, BTN_LEFT);   // held
        ScriptQuit(f + 240);

        memset(BackBuffer(), 0, SCREEN_BYTES);
        memset(FrameBuffer(), 0, SCREEN_BYTES);
        InitUpperMem();
        CleanupMap();
        CleanMusicPlayer();
        RestartCount = FinishCount = 0;
        Wrap = 0;
        MainQuit = 0;
        LevelNum = 1;
        snprintf(LoadPack, sizeof(LoadPack), "%s", menu ? "" : "frames.zip");
        srand(5);

        // The game's own pictures.
        char here[4096];
        EXPECT_TRUE(getcwd(here, sizeof(here)) != NULL);
        EXPECT_EQ(chdir(PP_GAME_DIR), 0);
        InitFont();
        Splash = new Surface("gfx/splash.png");
        EXPECT_EQ(chdir(here), 0);
        EXPECT_GT(Font->GetWidth(), 0);
        EXPECT_GT(Splash->GetWidth(), 0);

        testing::internal::CaptureStdout();
        if (menu)
            MenuLoop();
        if (LoadPack[0])
            MainLoop();
        run.out = testing::internal::GetCapturedStdout();
        Splash->WaitForBlitFinish();   // the last frame goes to the display
        run.restarts = RestartCount;
        run.finishes = FinishCount;
        run.faults = ModelFaults;

        delete Splash;
        Splash = NULL;
        DestroyFont();
        FrameCheck() = nullptr;
        Recording = NULL;
        return run;
    }

    void ExpectSame(const FrameRun &soft, const FrameRun &regs, size_t frames)
    {
        EXPECT_EQ(regs.faults, 0);
        EXPECT_NE(regs.out.find("Running main loop...\n"), std::string::npos) << regs.out;
        ASSERT_EQ(soft.back.size(), frames);
        ASSERT_EQ(soft.shown.size(), frames);
        ExpectSameFrames(soft.back, regs.back, "back buffer");
        ExpectSameFrames(soft.shown, regs.shown, "frame buffer");
        EXPECT_EQ(regs.restarts, soft.restarts);
        EXPECT_EQ(regs.finishes, soft.finishes);
        EXPECT_GT(soft.finishes, 0);
    }
};

TEST_F(BlitterFrames, ALevelIsTheSameOnBothBackends)
{
    MakePack();
    FrameRun soft = Play(SOFT, false);
    FrameRun regs = Play(REGS, false);
    ExpectSame(soft, regs, 240);
}

TEST_F(BlitterFrames, TheMenuIntoALevelIsTheSameOnBothBackends)
{
    MakePack();
    FrameRun soft = Play(SOFT, true);
    FrameRun regs = Play(REGS, true);
    EXPECT_NE(regs.out.find("Running menu loop...\n"), std::string::npos) << regs.out;
    ExpectSame(soft, regs, 300);
}

#endif  // PP_CORE_ONLY

#endif  // PP_REGS_MODEL
