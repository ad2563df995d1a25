#include "BenchWorld.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Font.h"
#include "GP2xUpperMemory.h"
#include "Main.h"
#include "Music.h"
#include "Platform.h"
#include "Vector.h"
#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Zip.h"
#include "script/ScriptClock.h"

std::string BenchPackDir, BenchPackFile;
int BenchLevel;
static std::string TempDir;

void BenchQuiet(void (*fn)(void *), void *data)
{
    fflush(stdout);
    int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    fn(data);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

int BenchLoadLevel(Surface **backdrop, Surface **field)
{
    CleanupMap();
    std::string pack = BenchPackDir + "/packs/" + BenchPackFile;
    QuietLog = 1;
    int ok = LoadPackLevel(pack.c_str(), BenchLevel, backdrop, field);
    QuietLog = 0;
    return ok;
}

/*
** The level: a shipped one with three forces whose dots reach the forces
** and fly on the screen, so that the force pass and the dot lines are
** measured, not a frame where every dot has hit a rock
*/

static std::string Describe(const Surface *b)
{
    char buf[160];
    snprintf(buf, sizeof(buf), "packs/%s level %d (%dx%d, %d forces)", BenchPackFile.c_str(),
             BenchLevel, b->GetWidth(), b->GetHeight(), (int)ForceList.size());
    return buf;
}

static std::string LevelText;
std::string BenchLevelText() { return LevelText; }

double BenchInReach()
{
    long near = 0, all = 0;
    for (TDot *d : DotList) {
        if (!d || d->CrashTimer)
            continue;
        for (TForce *f : ForceList) {
            TVector v(ToPixels(f->Loc.X - d->Loc.X), ToPixels(f->Loc.Y - d->Loc.Y));
            near += v.VSize() < f->Radius;
            all++;
        }
    }
    return all ? (double)near / all : 0;
}

int BenchOnScreen(TVector view)
{
    int n = 0;
    for (TDot *d : DotList) {
        if (!d)
            continue;
        TVector a = ToPixels(d->Loc), b = ToPixels(d->OldLoc);
        n += a.X >= view.X && a.X < view.X + SCREEN_W && a.Y >= view.Y && a.Y < view.Y + SCREEN_H &&
             b.X >= view.X && b.X < view.X + SCREEN_W && b.Y >= view.Y && b.Y < view.Y + SCREEN_H;
    }
    return n;
}

// The packs in gameDir's packs folder, by name.
static std::vector<std::string> ShippedPacks(const std::string &gameDir)
{
    std::vector<std::string> packs;
    if (DIR *d = opendir((gameDir + "/packs").c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && (n.substr(n.size() - 4) == ".zip" || n.substr(n.size() - 4) == ".ZIP"))
                packs.push_back(n);
        }
        closedir(d);
    }
    std::sort(packs.begin(), packs.end());
    return packs;
}

// The shipped level with the largest pictures, whose loading is timed too.
static std::string LargestPack;
static int LargestLevel;

// Of the shipped levels whose dots, once spread, reach a force at least
// BENCH_MIN_REACH of the time: the one with the most forces, then the most
// dots on the screen, then the largest backdrop (a view that scrolls).
#define BENCH_MIN_REACH 0.05

static int FindShippedLevel(const std::string &gameDir)
{
    std::string bestPack;
    int bestLevel = 0;
    long best[3] = { 0, 0, 0 }, largest = 0;
    BenchPackDir = gameDir;
    for (const std::string &p : ShippedPacks(gameDir)) {
        BenchPackFile = p;
        for (BenchLevel = 1; BenchLevel < 100; BenchLevel++) {
            Surface *b, *f;
            srandom(1);
            if (!BenchReadyLevel(&b, &f))
                break;
            long score[3] = { (long)ForceList.size(), BenchOnScreen(PlayView(b)),
                              (long)b->GetWidth() * b->GetHeight() };
            if (score[2] > largest) {
                largest = score[2];
                LargestPack = p;
                LargestLevel = BenchLevel;
            }
            if (BenchInReach() >= BENCH_MIN_REACH &&
                std::lexicographical_compare(best, best + 3, score, score + 3)) {
                bestPack = p;
                bestLevel = BenchLevel;
                std::copy(score, score + 3, best);
                LevelText = "shipped " + Describe(b);
            }
            delete b;
            delete f;
            CleanupMap();
        }
    }
    BenchPackFile = bestPack;
    BenchLevel = bestLevel;
    return bestLevel > 0;
}

// A 480 x 360 level that scrolls: a frame of wall, two bars to fly round,
// a goal at the right, three forces between.
static int MakeLevel()
{
    const int W = 480, H = 360;
    auto wall = [](int x, int y) {
        return x < 6 || y < 6 || x >= W - 6 || y >= H - 6 || (x >= 200 && x < 212 && y < 220) ||
               (x >= 320 && x < 332 && y >= 140);
    };
    auto goal = [](int x, int y) { return x >= 430 && x < 466 && y >= 150 && y < 210; };
    std::string field = BmpBytes(Picture(W, H, [&](int x, int y) {
        return goal(x, y) ? 0x000000u : wall(x, y) ? 0x00C000u : 0xFF00FFu;
    }));
    std::string backdrop = BmpBytes(Picture(W, H, [&](int x, int y) {
        if (goal(x, y))
            return 0x20E040u;
        if (wall(x, y))
            return 0x606878u;
        uint32_t r = 40 + x * 60 / W, g = 30 + y * 50 / H, b = 90 + ((x ^ y) & 15);
        return r << 16 | g << 8 | b;
    }));
    std::string script =
        "LevelName(\"BENCH: THREE FORCES\")\n"
        "Start(40, 300, -50, 40, 5)\n"
        "Succes(60)\n"
        "Force(150, 110, 40)\n"
        "Force(265, 260, 35)\n"
        "Force(390, 110, -30)\n";

    BenchPackDir = TempDir;
    BenchPackFile = "bench.zip";
    BenchLevel = 1;
    mkdir((TempDir + "/packs").c_str(), 0755);
    return WriteZip(TempDir + "/packs/bench.zip",
                    { { "level1b.bmp", backdrop }, { "level1f.bmp", field }, { "level1.lua", script } });
}

std::vector<LoadCase> LoadCases;

int BenchLoadFrom(const LoadCase &c, Surface **backdrop, Surface **field)
{
    std::string dir = BenchPackDir, file = BenchPackFile;
    int level = BenchLevel;
    BenchPackDir = c.dir;
    BenchPackFile = c.file;
    BenchLevel = c.level;
    int ok = BenchLoadLevel(backdrop, field);
    BenchPackDir = dir;
    BenchPackFile = file;
    BenchLevel = level;
    return ok;
}

static std::string ReadMember(unzFile zip, const char *name)
{
    std::string data;
    if (unzLocateFile(zip, name, 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return data;
    char buf[16384];
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof(buf))) > 0)
        data.append(buf, (size_t)n);
    unzCloseCurrentFile(zip);
    return data;
}

// A level's pictures taken out of its pack as loose files and, with
// stored, the same three members in a pack that does not compress them.
static int AddLoadCase(const std::string &name, const std::string &dir, const std::string &file, int level, int stored)
{
    unzFile zip = unzOpen((dir + "/packs/" + file).c_str());
    if (!zip)
        return 0;
    char b[32], f[32], l[32];
    snprintf(b, sizeof(b), "level%db.bmp", level);
    snprintf(f, sizeof(f), "level%df.bmp", level);
    snprintf(l, sizeof(l), "level%d.lua", level);
    std::string bd = ReadMember(zip, b), fd = ReadMember(zip, f), ld = ReadMember(zip, l);
    unzClose(zip);
    std::string loose = TempDir + "/loose-" + name;
    mkdir(loose.c_str(), 0755);
    LoadCase c = { name, dir, file, level, loose + "/" + b, loose + "/" + f };
    if (bd.empty() || fd.empty() || !WriteFile(c.backdrop, bd) || !WriteFile(c.field, fd))
        return 0;
    LoadCases.push_back(c);
    if (!stored)
        return 1;
    auto storedPack = [&](const std::string &backdrop, const std::string &field) {
        return std::vector<ZipMember>{ { b, backdrop, false }, { f, field, false }, { l, ld, false } };
    };

    std::string sdir = TempDir + "/stored-" + name;
    mkdir(sdir.c_str(), 0755);
    mkdir((sdir + "/packs").c_str(), 0755);
    if (!WriteZip(sdir + "/packs/" + file, storedPack(bd, fd)))
        return 0;
    LoadCases.push_back({ name + "_stored", sdir, file, level, c.backdrop, c.field });

    // PNG pictures, stored in the pack as they are, since they are packed
    // already; the loose files are the same PNGs.
    auto png = [](const std::string &picture) {
        Picture p;
        return LoadPicture(picture, &p) ? PngBytes(p) : std::string();
    };
    std::string pb = png(bd), pf = png(fd);
    if (pb.empty() || pf.empty())
        return 1;
    std::string pdir = TempDir + "/png-" + name;
    mkdir(pdir.c_str(), 0755);
    mkdir((pdir + "/packs").c_str(), 0755);
    LoadCase pc = { name + "_png", pdir, file, level, pdir + "/" + b + ".png", pdir + "/" + f + ".png" };
    if (!WriteFile(pc.backdrop, pb) || !WriteFile(pc.field, pf) ||
        !WriteZip(pdir + "/packs/" + file, storedPack(pb, pf)))
        return 0;
    LoadCases.push_back(pc);
    return 1;
}

// The frame's level; and the first shipped level when the frame's is not
// shipped, else the shipped level with the largest pictures.
static int MakeLoadCases(const std::string &gameDir)
{
    if (!AddLoadCase("level", BenchPackDir, BenchPackFile, BenchLevel, 1))
        return 0;
    if (BenchPackDir != gameDir) {
        std::vector<std::string> packs = ShippedPacks(gameDir);
        if (!packs.empty())
            AddLoadCase("shipped", gameDir, packs[0], 1, 1);
    } else if (LargestLevel && (LargestPack != BenchPackFile || LargestLevel != BenchLevel)) {
        AddLoadCase("largest", gameDir, LargestPack, LargestLevel, 1);
    }
    return 1;
}

/*
** Start and stop
*/

int BenchStart()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char tmpl[] = "/tmp/ppbench.XXXXXX";
    if (!mkdtemp(tmpl))
        return 0;
    TempDir = tmpl;
    // An empty card: the music player searches it once and plays nothing.
    mkdir((TempDir + "/card").c_str(), 0755);
    setenv("PP_MUSIC_DIR", (TempDir + "/card").c_str(), 1);

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) != 0)
        return 0;
    if (!SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, 0))
        return 0;
    InitGP2xSurface();
    InitUpperMem();
    LoadSinCosTable();
    srandom(1);

    if (chdir(PP_GAME_DIR) != 0)
        return 0;
    InitFont();
    if (Mix_OpenAudio(SOUND_RATE, SOUND_FORMAT, SOUND_CHANNELS, SOUND_SAMPLES) == 0) {
        char name[32];
        for (int i = 0; i < 6; i++) {
            snprintf(name, sizeof(name), "sfx/hit (%d).wav", i + 1);
            HitSound[i] = Mix_LoadWAV_RW(SDL_RWFromFile(name, "rb"), 1);
        }
        VictorySound = Mix_LoadWAV_RW(SDL_RWFromFile("sfx/succes.wav", "rb"), 1);
        Mix_Volume(-1, 0);
    }

    if (!FindShippedLevel(PP_GAME_DIR)) {
        if (!MakeLevel())
            return 0;
        Surface *b, *f;
        if (!BenchLoadLevel(&b, &f))
            return 0;
        LevelText = "made for the benchmark: " + Describe(b) + ", no shipped level's dots reach its forces";
        delete b;
        delete f;
        CleanupMap();
    }
    return MakeLoadCases(PP_GAME_DIR);
}

void BenchStop()
{
    CleanupMap();
    CleanMusicPlayer();
    DestroyFont();
    Mix_CloseAudio();
    SDL_Quit();
    std::error_code ec;
    if (!TempDir.empty())
        std::filesystem::remove_all(TempDir, ec);
}

/*
** One frame
*/

// The frame after the launches: the name no longer shows, and no victory.
int BenchReadyLevel(Surface **backdrop, Surface **field)
{
    if (!BenchLoadLevel(backdrop, field))
        return 0;
    Selected = ForceList.empty() ? NULL : ForceList[0];
    SpawnLeft = 0;
    VictoryTime = 0;
    Rate = 0;
    for (int frame = 0; frame < 260; frame++) {
        if (frame < LEVEL_DOTS)
            SpawnDot();
        StepDots(*field);
    }
    return 1;
}

struct PlayCall {
    Surface *backdrop, *field;
};

static void PlayQuietly(void *p)
{
    PlayCall *c = (PlayCall *)p;
    PlayLevel(c->backdrop, c->field);
}

int BenchPlayLevel(void (*onFrame)())
{
    PlayCall c;
    if (!BenchLoadLevel(&c.backdrop, &c.field))
        return 0;
    SuccesRate = 101;   // never won, so the level never ends by itself
    ScriptReset();
    srandom(1);
    OnFrame = onFrame;
    BenchQuiet(PlayQuietly, &c);
    OnFrame = NULL;
    delete c.backdrop;
    delete c.field;
    CleanupMap();
    return 1;
}

void FrameMotion(FrameParts *f)
{
    StepDots(f->field);
    f->view = PlayView(f->backdrop);
}

void FrameBackdrop(FrameParts *f)
{
    DrawBackground(f->backdrop, f->view);
}

void FrameMusic(FrameParts *f)
{
    MusicPlayerCycle();
    f->screen.WaitForBlitFinish();
}

void FrameDots(FrameParts *f)
{
    DrawDots(&f->screen, f->backdrop, f->view);
    f->screen.Flush();
}

void FrameHud(FrameParts *f)
{
    DrawForces(f->view);
    DrawPlayTexts();
}

void FrameFlip(FrameParts *f)
{
    f->screen.Flip();
}

void OurFrame(FrameParts *f)
{
    FrameMotion(f);
    FrameBackdrop(f);
    FrameMusic(f);
    FrameDots(f);
    FrameHud(f);
    FrameFlip(f);
}

/*
** The same frame through SDL's blitter
*/

SDL_Surface *SdlOver(uint16_t *pixels, int w, int h)
{
    return SDL_CreateRGBSurfaceFrom(pixels, w, h, 16, w * 2, 0xF800, 0x07E0, 0x001F, 0);
}

SDL_Surface *SdlCopyOf(const Surface *s)
{
    SDL_Surface *out = SDL_CreateRGBSurface(SDL_SWSURFACE, s->Width, s->Height, 16, 0xF800, 0x07E0, 0x001F, 0);
    for (int y = 0; y < s->Height; y++)
        memcpy((uint8_t *)out->pixels + y * out->pitch, s->Pixels + y * s->Width, (size_t)s->Width * 2);
    return out;
}

// A display backend whose copies and fills are SDL's, on SDL surfaces over
// the game's surfaces' own pixels (keyed with the colour key), and whose
// flip is a plain blit of the back buffer into the frame buffer.
struct SdlView {
    const uint16_t *pixels;
    SDL_Surface *sdl;
};
static std::vector<SdlView> SdlViews;
static SDL_Surface *SdlBack, *SdlFrameBuffer;

static SDL_Surface *SdlFor(const Surface *s)
{
    for (const SdlView &v : SdlViews)
        if (v.pixels == s->Pixels)
            return v.sdl;
    SDL_Surface *o = SdlOver(s->Pixels, s->Width, s->Height);
    SDL_SetColorKey(o, SDL_SRCCOLORKEY, COLOUR_KEY);
    SdlViews.push_back({ s->Pixels, o });
    return o;
}

static void SdlFill(Surface *t, int x1, int y1, int x2, int y2, int colour)
{
    SDL_Rect r = { (Sint16)x1, (Sint16)y1, (Uint16)(x2 - x1 + 1), (Uint16)(y2 - y1 + 1) };
    SDL_FillRect(SdlFor(t), &r, (Uint32)colour);
}

static void SdlCopy(const Surface *s, int sx, int sy, int w, int h, Surface *t, int dx, int dy)
{
    SDL_Rect src = { (Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h };
    SDL_Rect dst = { (Sint16)dx, (Sint16)dy, 0, 0 };
    SDL_BlitSurface(SdlFor(s), &src, SdlFor(t), &dst);
}

static void SdlFlip()
{
    SDL_BlitSurface(SdlBack, NULL, SdlFrameBuffer, NULL);
}

static void SdlNothing() {}
static void SdlNoFlush(const Surface *) {}

static const DisplayBackend SdlBackend = { SdlNothing, SdlNothing, SdlFill, SdlCopy, SdlFlip, SdlNothing, SdlNoFlush };

void SdlFrameOpen(FrameParts *f)
{
    // Made beforehand, so that no frame pays for them.
    SdlFor(f->backdrop);
    SdlFor(Font);
    SdlFor(&f->screen);
    SdlBack = SdlOver((uint16_t *)(UpperMem + BACKBUFFER_OFFSET), SCREEN_W, SCREEN_H);
    SdlFrameBuffer = SdlOver((uint16_t *)(UpperMem + FRAMEBUFFER_OFFSET), SCREEN_W, SCREEN_H);
    Backend = &SdlBackend;
}

void SdlFrameClose()
{
    Backend = GameBackend;
    for (const SdlView &v : SdlViews)
        SDL_FreeSurface(v.sdl);
    SdlViews.clear();
    SDL_FreeSurface(SdlBack);
    SDL_FreeSurface(SdlFrameBuffer);
}
