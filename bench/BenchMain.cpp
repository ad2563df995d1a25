// Side by side, in one run on the same data: our software drawing against
// SDL 1.2's blitter and memcpy, the motion step, whole play frames and
// level loading. Prints figures and, at the end, how they stand against
// the targets; nothing here fails on a slow machine.
#include <benchmark/benchmark.h>
#include <SDL_mixer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "Font.h"
#include "GP2xUpperMemory.h"
#include "Main.h"
#include "soft/SoftBlit.h"
#include "script/ScriptClock.h"

// Times our drawing, motion, frames and loading beside SDL, memcpy or loose files, then prints the
// ratios against fixed targets. main starts the game world, finds the usable loop sets, builds the
// shared pictures and glyph cells, and registers each benchmark under a slash-separated name.
// Reporter stores seconds per iteration under that name while the library runs them, and Summary
// builds the same names again to look the figures up. A name changed at registration therefore has
// to change in Summary too. The shared pictures must exist before registration, because some
// benchmarks take a surface pointer as a bound argument.
static std::vector<int> Paths;   // the loop sets this processor runs

// Uses one loop set for the length of a benchmark.
struct UsePath {
    // The destructor puts the best set back on every way out, so benchmarks that choose no set,
    // such as Motion and FrameComposed, run on the best one whatever ran before.
    UsePath(int path) { SoftBlitUse(path); }
    ~UsePath() { SoftBlitUse(SoftBlitBest()); }
};

/*
** 1. The keyed full-screen copy
*/

enum { SPREAD_NONE, SPREAD_HALF, SPREAD_ALTERNATE, SPREAD_ALL, SPREADS };
static const char *const SpreadName[SPREADS] = { "none", "half", "alternate", "all" };

// The same spread and seed give the same picture each time. CopyOurs and CopySdl both pass 100 +
// spread, so they work on equal pixels.
static void Paint(Surface *s, int spread, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int y = 0; y < s->Height; y++)
        for (int x = 0; x < s->Width; x++) {
            uint16_t v = (uint16_t)rng();
            // A random value that happens to equal the key would add a keyed pixel the spread did
            // not ask for. Replacing it with 0 relies on the key itself not being 0.
            if (v == COLOUR_KEY)
                v = 0;
            // Half draws a second random number for each pixel, so its keyed runs are irregular.
            // Alternate keys the odd columns, which makes each run one pixel long.
            bool key = spread == SPREAD_ALL || (spread == SPREAD_HALF && (rng() & 1)) ||
                       (spread == SPREAD_ALTERNATE && (x & 1));
            s->Pixels[y * s->Width + x] = key ? COLOUR_KEY : v;
        }
}

// Every variant copies from the same memory to the same memory, painted
// afresh for its key spread: only the pictures differ between spreads.
struct CopyData {
    Surface *screenSized;   // 320 x 240: one run of 76,800 pixels
    Surface *wide;          // 480 x 360: rows of 320 from inside it
    SDL_Surface *sdlTarget;
};
static CopyData Copies;

static void MakeCopyData()
{
    Copies.screenSized = new Surface(SCREEN_W, SCREEN_H);
    Copies.wide = new Surface(480, 360);
    Copies.sdlTarget = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 16, 0xF800, 0x07E0, 0x001F, 0);
}

// The library may call this several times while it settles the iteration count. Choosing the set
// and painting stay outside the loop so that they are not timed.
static void CopyOurs(benchmark::State &st, int spread, int path, bool wide)
{
    UsePath use(path);
    Surface *src = wide ? Copies.wide : Copies.screenSized;
    Paint(src, spread, 100 + spread);
    // The 320 x 240 window is centred in 480 x 360: (480 - 320) / 2 = 80 and (360 - 240) / 2 = 60.
    // Source rows then start 480 pixels apart, so the copy cannot be taken as one run.
    TVector from = wide ? TVector(80, 60) : TVector(0, 0);
    for (auto _ : st) {
        src->Draw(from, TVector(SCREEN_W, SCREEN_H), TVector(0, 0), NULL);
        benchmark::ClobberMemory();
    }
    // Keyed pixels count as bytes too, although they are not written, so the rate compares
    // directly with the memcpy one.
    st.SetBytesProcessed((int64_t)st.iterations() * SCREEN_BYTES);
}

static void CopySdl(benchmark::State &st, int spread, bool rle)
{
    Paint(Copies.screenSized, spread, 100 + spread);
    SDL_Surface *src = SdlCopyOf(Copies.screenSized);
    // The key is set after the pixels have been copied in, because an RLE surface is encoded from
    // its pixels and its key.
    SDL_SetColorKey(src, SDL_SRCCOLORKEY | (rle ? SDL_RLEACCEL : 0), COLOUR_KEY);
    for (auto _ : st) {
        SDL_BlitSurface(src, NULL, Copies.sdlTarget, NULL);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * SCREEN_BYTES);
    SDL_FreeSurface(src);
}

static void CopyMemcpy(benchmark::State &st)
{
    // memcpy ignores the key, so one spread is enough and Summary divides every spread by this
    // single figure.
    Paint(Copies.screenSized, SPREAD_HALF, 100 + SPREAD_HALF);
    for (auto _ : st) {
        memcpy(UpperMem + BACKBUFFER_OFFSET, Copies.screenSized->Pixels, SCREEN_BYTES);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed((int64_t)st.iterations() * SCREEN_BYTES);
}

/*
** 2. 25 glyph and icon copies from the font sheet
*/

struct Cell {
    TVector src, size, dst;
};
static std::vector<Cell> Cells;
static SDL_Surface *SdlFont, *SdlFontRle, *SdlBack;

static void MakeCells()
{
    const char *text = "LEVEL 7: THE BIG BEND";   // 21 glyphs
    for (int i = 0; text[i]; i++) {
        unsigned char c = (unsigned char)text[i];
        int style = i & 1;
        // The sheet has 16 glyphs of 8 pixels to a row and starts at character 32, hence the - 16.
        // 'L' (76) in style 0 lies at x = 12 * 8 = 96, y = 4 * 8 - 16 = 16; 'E' (69) in style 1
        // lies at x = 40, y = 8 * 8 - 16 = 48. The styles are four rows apart, so the text must
        // keep to characters 32 to 95 or it would run into the next style.
        Cells.push_back({ TVector((c % 16) * 8, (style * 4 + c / 16) * 8 - 16), TVector(8, 8),
                          TVector(76 + 8 * i, 100 + (i % 3)) });
    }
    const int icons[] = { 1, 0, 2, 4 };
    for (int i = 0; i < 4; i++)
        Cells.push_back({ TVector(16 * icons[i], 64), TVector(16, 16), TVector(40 + 61 * i + (i & 1), 150 + i) });
    SdlFont = SdlCopyOf(Font);
    SDL_SetColorKey(SdlFont, SDL_SRCCOLORKEY, COLOUR_KEY);
    // RLE is a property of the surface, so the plain and the RLE benchmark each need their own
    // copy of the font.
    SdlFontRle = SdlCopyOf(Font);
    SDL_SetColorKey(SdlFontRle, SDL_SRCCOLORKEY | SDL_RLEACCEL, COLOUR_KEY);
    SdlBack = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 16, 0xF800, 0x07E0, 0x001F, 0);
}

static void GlyphsOurs(benchmark::State &st, int path)
{
    UsePath use(path);
    for (auto _ : st) {
        for (const Cell &c : Cells)
            Font->Draw(c.src, c.size, c.dst, NULL);
        benchmark::ClobberMemory();
    }
    // An item is one copy, 25 to an iteration, while the time Summary reads is for all 25
    // together.
    st.SetItemsProcessed((int64_t)st.iterations() * (int64_t)Cells.size());
}

static void GlyphsSdl(benchmark::State &st, SDL_Surface *font)
{
    for (auto _ : st) {
        for (const Cell &c : Cells) {
            SDL_Rect s = { (Sint16)c.src.X, (Sint16)c.src.Y, (Uint16)c.size.X, (Uint16)c.size.Y };
            // SDL writes the clipped rectangle back into the destination, so it is built anew for
            // each copy. Its width and height are ignored on input.
            SDL_Rect d = { (Sint16)c.dst.X, (Sint16)c.dst.Y, 0, 0 };
            SDL_BlitSurface(font, &s, SdlBack, &d);
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed((int64_t)st.iterations() * (int64_t)Cells.size());
}

/*
** 3. One motion step of 200 dots
*/

// The level's own forces first, then more of the same kind spread over it.
static void SetForces(int n, const Surface *field)
{
    // Copies by value, since the objects in ForceList are deleted below before the new list is
    // made.
    std::vector<TForce> keep;
    for (TForce *f : ForceList)
        keep.push_back(*f);
    const int w = field->GetWidth(), h = field->GetHeight();
    const TVector extra[] = { TVector(w / 4, 2 * h / 3), TVector(w / 2, h / 3), TVector(3 * w / 4, 2 * h / 3),
                              TVector(w / 3, h / 2), TVector(2 * w / 3, h / 2), TVector(w / 2, h / 2) };
    // Adds only what is missing: a level with three forces asked for six gets the first three
    // extras, with powers 30, -25 and 30. There are six extras, so n may be at most six above the
    // level's own count. A smaller n is cut down by the resize below.
    for (int i = 0; (int)keep.size() < n; i++) {
        TForce f;
        f.Loc = ToWorld(extra[i]);
        f.Radius = FORCE_RADIUS;
        f.Power = i & 1 ? -25 : 30;
        keep.push_back(f);
    }
    keep.resize((size_t)n);
    for (TForce *f : ForceList)
        delete f;
    ForceList.clear();
    for (const TForce &f : keep)
        ForceList.push_back(new TForce(f));
    // Selected pointed at one of the forces just deleted, so it has to move to the new list. This
    // needs n to be at least 1.
    Selected = ForceList[0];
}

static void Motion(benchmark::State &st, int forces)
{
    Surface *backdrop, *field;
    if (!BenchReadyLevel(&backdrop, &field)) {
        st.SkipWithError("the level does not load");
        return;
    }
    SetForces(forces, field);
    double reach = 0;
    // The dots first fly 100 steps under the new set of forces. Each step adds a hundredth of its
    // share, so reach ends as the mean: a steady 0.2 gives 0.2.
    for (int i = 0; i < 100; i++) {
        StepDots(field);
        reach += BenchInReach() / 100;
    }
    // A step where no dot comes near a force measures none of the force pass.
    if (reach <= 0)
        st.SkipWithError("no dot within reach of a force");
    // After SkipWithError this loop runs no iterations, so control still reaches the clean-up
    // below.
    for (auto _ : st) {
        StepDots(field);
        benchmark::ClobberMemory();
    }
    st.counters["in_reach"] = reach;
    st.SetItemsProcessed((int64_t)st.iterations() * (int64_t)DotList.size());
    delete backdrop;
    delete field;
    CleanupMap();
}

/*
** 4. One whole play frame
*/

// The real play loop on the scripted clock: after the 200 dots have been
// launched and have spread, every frame the loop finishes is one iteration.
static benchmark::State *FrameState;
static int FrameCount;
// The same number of steps that BenchReadyLevel takes, so both kinds of frame benchmark begin with
// the dots about equally spread.
#define WARM_FRAMES 260

// Called by the play loop after each frame. The first KeepRunning, after frame 260, starts the
// clock, so loading and launching are not timed. With three iterations it is called after frames
// 260 to 263: the fourth call returns false and stops the clock, leaving frames 261 to 263
// measured.
static void TimedFrame()
{
    if (++FrameCount < WARM_FRAMES)
        return;
    if (FrameCount == WARM_FRAMES) {
        double reach = BenchInReach();
        FrameState->counters["in_reach"] = reach;
        if (reach <= 0)
            FrameState->SkipWithError("no dot within reach of a force");
    }
    // Clearing this flag is how the callback ends the play loop. KeepRunning also returns false
    // after an error, so a skipped run stops here as well.
    if (!FrameState->KeepRunning())
        bVoteForLove = 0;
}

static void FramePlayLevel(benchmark::State &st, int path)
{
    UsePath use(path);
    // The callback takes no arguments, so the state reaches it through these statics. Both are set
    // again on each call, since the library may run the benchmark more than once.
    FrameState = &st;
    FrameCount = 0;
    if (!BenchPlayLevel(TimedFrame))
        st.SkipWithError("the level does not load");
}

// Both variants call OurFrame. The SDL one differs only in the display backend that SdlFrameOpen
// puts in use.
static void FrameComposed(benchmark::State &st, bool sdl)
{
    FrameParts f;
    if (!BenchReadyLevel(&f.backdrop, &f.field)) {
        st.SkipWithError("the level does not load");
        return;
    }
    st.counters["in_reach"] = BenchInReach();
    st.counters["on_screen"] = BenchOnScreen(PlayView(f.backdrop));
    if (sdl)
        SdlFrameOpen(&f);
    for (auto _ : st) {
        OurFrame(&f);
        benchmark::ClobberMemory();
    }
    // Must come before the backdrop is deleted: the SDL surfaces lie over its pixels and are
    // looked up by pixel address.
    if (sdl)
        SdlFrameClose();
    delete f.backdrop;
    delete f.field;
    CleanupMap();
}

/*
** 5. Loading a level
*/

static void LoadFromPack(benchmark::State &st, const LoadCase *c)
{
    for (auto _ : st) {
        Surface *b, *f;
        if (!BenchLoadFrom(*c, &b, &f)) {
            st.SkipWithError("the level does not load");
            return;
        }
        // Freeing is part of the timed iteration, here and in LoadLoose, so that levels do not
        // pile up over many iterations.
        delete b;
        delete f;
        CleanupMap();
    }
}

static void LoadLoose(benchmark::State &st, const LoadCase *c)
{
    for (auto _ : st) {
        Surface *backdrop = new Surface(c->backdrop.c_str()), *field = new Surface(c->field.c_str());
        delete backdrop;
        delete field;
    }
}

/*
** The run and the targets
*/

// Keeps each benchmark's time per iteration for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the fastest, which comes after the single runs,
        // wins: on a busy machine the others carry the neighbours' work.
        for (const Run &r : runs) {
            if (r.error_occurred || r.iterations <= 0)
                continue;
            // Mean, median and the other aggregates would overwrite the fastest figure, so they
            // are passed over.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "min")
                continue;
            // The accumulated time is in seconds whatever unit a benchmark prints in: 0.5 s over
            // 1,000 iterations gives 0.0005. function_name leaves out the suffixes the library
            // adds for repetitions, so it matches the registered name.
            seconds[r.run_name.function_name] = r.real_accumulated_time / (double)r.iterations;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

static std::map<std::string, double> *Seconds;

static double MinOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Every benchmark also reports its fastest repetition.
static benchmark::internal::Benchmark *Add(benchmark::internal::Benchmark *b)
{
    return b->ComputeStatistics("min", MinOf);
}

// Gives 0 for a benchmark that did not run, for example one left out by a filter on the command
// line.
static double T(const std::string &name)
{
    auto it = Seconds->find(name);
    return it == Seconds->end() ? 0 : it->second;
}

// The first character of op picks the direction of the test. A value of 0 means a figure was
// missing and prints as not measured.
static void Target(const char *what, double value, const char *op, double bound)
{
    bool met = op[0] == '>' ? value >= bound : value <= bound;
    printf("  %-58s %8.2f  (target %s %.2f)  %s\n", what, value, op, bound, value > 0 ? (met ? "met" : "NOT MET") : "not measured");
}

static void Summary()
{
    const char *best = SoftBlitName(SoftBlitBest());
    printf("\nTargets (%s is this processor's best path)\n", best);
    double worstSse = 1e9, worstAvx = 1e9, worstMem = 0, lo = 1e9, hi = 0;
    for (int s = 0; s < SPREADS; s++) {
        std::string p = std::string("copy320/") + SpreadName[s] + "/";
        double sdl = T(p + "sdl_colorkey"), sse = T(p + "ours_sse2"), avx = T(p + "ours_avx2");
        double mine = T(p + "ours_" + best);
        // SDL/ours is better when larger, so the worst spread is the smallest ratio; ours/memcpy
        // below is better when smaller, so there the worst is the largest. The test skips a set
        // that was not timed.
        if (sse > 0) worstSse = std::min(worstSse, sdl / sse);
        if (avx > 0) worstAvx = std::min(worstAvx, sdl / avx);
        worstMem = std::max(worstMem, mine / T("copy320/memcpy"));
        lo = std::min(lo, mine);
        hi = std::max(hi, mine);
        printf("  keyed copy, key spread %-9s SDL/ours: sse2 %.1fx, avx2 %.1fx; SDL RLE/ours(%s) %.1fx; ours/memcpy %.2f\n",
               SpreadName[s], sse > 0 ? sdl / sse : 0, avx > 0 ? sdl / avx : 0, best,
               T(p + "sdl_colorkey_rle") / mine, mine / T("copy320/memcpy"));
    }
    Target("keyed copy SDL/ours, SSE2, worst spread (x)", worstSse, ">=", 5);
    // worstAvx still holds its starting 1e9 when no spread has an AVX2 figure; passing 0 instead
    // makes Target print not measured.
    Target("keyed copy SDL/ours, AVX2, worst spread (x)", worstAvx < 1e9 ? worstAvx : 0, ">=", 8);
    Target("keyed copy ours/memcpy, worst spread (x)", worstMem, "<=", 1.5);
    Target("keyed copy slowest/fastest spread, ours (x)", hi / lo, "<=", 1.1);
    double glyphs = T(std::string("glyphs25/ours_") + best);
    Target("25 glyph copies SDL/ours (x)", T("glyphs25/sdl_colorkey") / glyphs, ">=", 4);
    printf("  25 glyph copies SDL RLE/ours: %.1fx\n", T("glyphs25/sdl_colorkey_rle") / glyphs);
    double frame = T(std::string("frame/playlevel_") + best);
    Target("whole frame SDL-blit frame/ours (x)", T("frame/composed_sdl") / frame, ">=", 2.5);
    for (const LoadCase &c : LoadCases) {
        // A stored case has no loose benchmark of its own, so "level_stored" is measured against
        // "level". Without the suffix find returns npos and the whole name stays, as with
        // "level_png".
        std::string loose = c.name.substr(0, c.name.find("_stored"));
        std::string what = "level load pack/loose files, " + c.name + " (x)";
        Target(what.c_str(), T("load/" + c.name + "/pack_LoadLevel") / T("load/" + loose + "/loose_IMG_Load"), "<=", 1.5);
    }
    printf("  instruction counts: bench/callgrind.sh\n");
}

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argv before anything else runs.
    benchmark::Initialize(&argc, argv);
    if (!BenchStart()) {
        fprintf(stderr, "the game cannot start here: %s\n", SDL_GetError());
        return 1;
    }
    printf("level: %s\n", BenchLevelText().c_str());
    for (const LoadCase &c : LoadCases)
        printf("load %s: %s/packs/%s level %d\n", c.name.c_str(), c.dir.c_str(), c.file.c_str(), c.level);
    for (int p = 0; p < SOFTBLIT_PATHS; p++)
        if (SoftBlitUse(p) == p)
            Paths.push_back(p);
    // The probing above leaves some other set selected, so the best is chosen again before
    // anything is drawn.
    SoftBlitUse(SoftBlitBest());
    MakeCopyData();
    MakeCells();

    for (int s = 0; s < SPREADS; s++) {
        std::string p = std::string("copy320/") + SpreadName[s] + "/";
        for (int path : Paths)
            Add(benchmark::RegisterBenchmark((p + "ours_" + SoftBlitName(path)).c_str(), CopyOurs, s, path, false));
        for (int path : Paths)
            Add(benchmark::RegisterBenchmark((p + "ours_rows_" + SoftBlitName(path)).c_str(), CopyOurs, s, path, true));
        Add(benchmark::RegisterBenchmark((p + "sdl_colorkey").c_str(), CopySdl, s, false));
        Add(benchmark::RegisterBenchmark((p + "sdl_colorkey_rle").c_str(), CopySdl, s, true));
    }
    Add(benchmark::RegisterBenchmark("copy320/memcpy", CopyMemcpy));

    for (int path : Paths)
        Add(benchmark::RegisterBenchmark((std::string("glyphs25/ours_") + SoftBlitName(path)).c_str(), GlyphsOurs, path));
    Add(benchmark::RegisterBenchmark("glyphs25/sdl_colorkey", GlyphsSdl, SdlFont));
    Add(benchmark::RegisterBenchmark("glyphs25/sdl_colorkey_rle", GlyphsSdl, SdlFontRle));

    for (int n : { 1, 3, 6 })
        Add(benchmark::RegisterBenchmark(("motion200/forces_" + std::to_string(n)).c_str(), Motion, n));

    for (int path : Paths)
        Add(benchmark::RegisterBenchmark((std::string("frame/playlevel_") + SoftBlitName(path)).c_str(), FramePlayLevel, path));
    Add(benchmark::RegisterBenchmark("frame/composed_ours", FrameComposed, false));
    Add(benchmark::RegisterBenchmark("frame/composed_sdl", FrameComposed, true));

    // The address of each case is handed to the benchmarks, so LoadCases must not grow or shrink
    // from here until the run is over.
    for (const LoadCase &c : LoadCases) {
        Add(benchmark::RegisterBenchmark(("load/" + c.name + "/pack_LoadLevel").c_str(), LoadFromPack, &c)
                ->Unit(benchmark::kMicrosecond));
        if (c.name.find("_stored") == std::string::npos)   // its loose files are the level's
            Add(benchmark::RegisterBenchmark(("load/" + c.name + "/loose_IMG_Load").c_str(), LoadLoose, &c)
                    ->Unit(benchmark::kMicrosecond));
    }

    Reporter reporter;
    // Set before Summary, whose lookups go through this pointer. The reporter lives until main
    // returns, so the map is still there.
    Seconds = &reporter.seconds;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Summary();
    // The surfaces are freed before BenchStop, which shuts SDL down.
    SDL_FreeSurface(SdlFont);
    SDL_FreeSurface(SdlFontRle);
    SDL_FreeSurface(SdlBack);
    SDL_FreeSurface(Copies.sdlTarget);
    delete Copies.screenSized;
    delete Copies.wide;
    BenchStop();
    benchmark::Shutdown();
    return 0;
}
