// The bad-input matrix: packs, pictures and scripts from strangers, a packs
// folder and a data folder in a state nobody planned, no sound device, and a
// music card holding whatever a person put there. Every row is handed to the
// real game code, states what the game prints, and then shows that the game
// carries on: the next level or menu still plays, upper memory is as it
// was, the music player still finds and plays a good track.
#include <gtest/gtest.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "GameRun.h"
#include "LoopFixture.h"
#include "Music.h"
#include "MusicFixture.h"
#include "Tones.h"

namespace {

// --- packs, and damage done to them --------------------------------------------

// Where the central directory keeps the record of the member called name.
size_t CentralRecord(const std::string &z, const std::string &name)
{
    // Searching from the back finds the last end record, so the same four bytes inside a member's
    // data earlier in the archive do not mislead it. Without an end record there is no directory
    // to walk.
    size_t end = z.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return std::string::npos;
    // Offset 16 of the end record holds the position where the central directory starts.
    size_t at = GetLE(z, end + 16, 4);
    // A directory record has 46 fixed bytes before its name. The size test keeps the reads inside
    // the string, and the signature test ends the walk at the first thing that is not a directory
    // record, such as the end record.
    while (at + 46 <= z.size() && GetLE(z, at, 4) == 0x02014b50) {
        size_t n = GetLE(z, at + 28, 2), extra = GetLE(z, at + 30, 2), comment = GetLE(z, at + 32, 2);
        if (z.compare(at + 46, n, name) == 0)
            return at;
        // Name, extra field and comment follow the fixed part back to back, so their three lengths
        // together lead to the next record.
        at += 46 + n + extra + comment;
    }
    return std::string::npos;
}

// Both headers of a member claim a size other than what its data inflates to.
void ClaimSize(const std::string &path, const std::string &name, uint32_t size)
{
    std::string z = ReadFile(path);
    size_t c = CentralRecord(z, name);
    // A fatal assertion in a helper leaves only the helper, so the archive stays unpatched and the
    // row goes on with a recorded failure.
    ASSERT_NE(c, std::string::npos) << name;
    // The inflated size stands at offset 24 of the directory record and at offset 22 of the local
    // header, whose position is at offset 42 of the directory record. Both are changed so that the
    // two headers still agree with each other and disagree with the data alone.
    PutLE(z, c + 24, size, 4);
    PutLE(z, GetLE(z, c + 42, 4) + 22, size, 4);
    WriteFile(path, z);
}

// The central directory sends a member to another one's local header, or
// into the middle of another one's data.
void PointAt(const std::string &path, const std::string &name, const std::string &other, uint32_t plus)
{
    std::string z = ReadFile(path);
    size_t c = CentralRecord(z, name), o = CentralRecord(z, other);
    ASSERT_NE(c, std::string::npos) << name;
    ASSERT_NE(o, std::string::npos) << other;
    // Only the directory's pointer changes; no member data moves. With plus 0 both names share one
    // local header, and with plus 40 the pointer lands 40 bytes behind the start of the other
    // header, where no header signature stands.
    PutLE(z, c + 42, GetLE(z, o + 42, 4) + plus, 4);
    WriteFile(path, z);
}

// A BMP header with the fields a hostile picture plays with; data bytes of
// 0x55 follow it.
std::string HostileBmp(int32_t w, int32_t h, int bits, size_t data)
{
    // The two headers take 14 + 40 = 54 bytes, so 72 data bytes make a file of 126 and 64 make one
    // of 118, the sizes the rows assert.
    return BmpFile({ w, h, bits }, std::string(data, '\x55'));
}

// A PNG with chunks put right after its header.
std::string PngWith(const Picture &pic, const std::string &chunks)
{
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum 4.
    // Inserting there keeps IHDR the first chunk, as PNG demands, and puts the extra chunks before
    // the image data.
    std::string png = PngBytes(pic);
    return png.insert(8 + 25, chunks);
}

// The sum may pass 255 and carry into the next colour byte. At 8200 x 240 the largest is 8199 * 7
// + 239 * 3 = 58110, which still fits the 16 bits above the low byte, so the colour stays within
// 24 bits.
std::string Backdrop(int w, int h)
{
    return BmpBytes(Picture(w, h, [](int x, int y) { return (uint32_t)(x * 7 + y * 3) << 8; }));
}

// One colour from edge to edge leaves nothing in the dots' way. The row that needs a goal draws a
// field map of its own.
std::string FreeField(int w, int h)
{
    return BmpBytes(Picture(w, h, [](int, int) { return (uint32_t)FREE_RGB; }));
}

// The order matters to callers that change one member before packing: index 1 is the field map,
// which the checksum row switches to stored.
std::vector<ZipMember> Level1(const std::string &b, const std::string &f, const std::string &script)
{
    return { { "level1b.bmp", b }, { "level1f.bmp", f }, { "level1.lua", script } };
}

// The level name doubles as a marker. A row with a broken picture finds GOOD in LevelName when the
// script ran all the same, and CarryOn looks for it after the good pack.
const char *const GoodScript = "Start(20, 20, 30, 20, 6) Succes(50) Force(160, 120, 30) LevelName('GOOD')";

std::string PrecompiledChunk()
{
    // luaL_loadstring compiles without running, so Succes need not exist in this state. lua_dump
    // then hands the compiled function to the writer piece by piece, and the writer appends every
    // piece to chunk through its user pointer.
    lua_State *L = luaL_newstate();
    luaL_loadstring(L, "Succes(99)");
    std::string chunk;
    lua_dump(L, [](lua_State *, const void *p, size_t n, void *ud) {
        ((std::string *)ud)->append((const char *)p, n);
        // Zero tells lua_dump to go on; any other value would end the dump early.
        return 0;
    }, &chunk);
    lua_close(L);
    return chunk;
}

// --- the music card --------------------------------------------------------------

// The block table as start-up left it.
int32_t StartBlocks[UPPER_BLOCKS];

// Comparing the whole table catches blocks left taken as well as blocks given back that were taken
// at the start. StartBlocks has to be filled by SetUp first.
bool BlocksAsAtStart()
{
    return memcmp(StartBlocks, TakenSize, sizeof(StartBlocks)) == 0;
}

// CPU time this process has used, user and system.
long CpuMs()
{
    // CPU time does not grow while the process waits, so a busy machine disturbs the limits less
    // than wall time would. Seconds and microseconds are both brought to milliseconds: 1 s and
    // 250000 us give 1250.
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// released, so rows compare it with the value taken just before the game code ran.
long PeakKb()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// --- the matrix --------------------------------------------------------------------

enum Kind { LEVEL, MENU, MUSIC, BINARY };

// Row's functions take a Hostile, and Hostile's methods take a Row, so one of the two has to be
// declared ahead.
class Hostile;

// One line of the matrix. The test calls arrange, then Run according to kind, then compares the
// output with printed and notPrinted, and calls check last, while the output is still in place.
// Left-out members keep their defaults, and an empty function is skipped.
struct Row {
    const char *what;
    Kind kind;
    // Lays out the row's files: the pack packs/x.zip, the packs folder, the
    // music card (card), or the data folder the binary runs in (dir).
    std::function<void(Hostile &)> arrange;
    // In both lists an @ stands for the card's path, which is not known until the fixture has its
    // temporary folder.
    std::vector<std::string> printed;      // lines the game prints, each whole
    // These are looked for anywhere in the output, even inside a longer line, so a short piece
    // such as "Failed" rules out a whole family of messages.
    std::vector<std::string> notPrinted;   // and what it must not print
    std::function<void(Hostile &)> check;  // what else holds afterwards
    int frames = 5;                        // LEVEL: frames played; MUSIC: calls
};

// Fixture for the whole matrix. All rows share one SetUp, so what a row changes has to be put back
// by its check, by the end of the loop or by CarryOn's demands. Its members carry results from Run
// to the row's check: the captured output, the baselines and the counts.
class Hostile : public LoopTest {
public:
    std::string card, dir, out, err;
    Process game;
    long peakBefore = 0, cpuBefore = 0;
    int calls = 0, played = 0;
    // MUSIC rows may act between two calls of the player.
    std::function<void(int call)> between;

    // File names are relative to the packs folder: Put("x.zip", ...) writes what the rows then
    // open as packs/x.zip.
    void Put(const std::string &file, const std::vector<ZipMember> &members) { Pack(file, members); }

    // A card with one good track in a folder, which the search reaches only
    // after every entry a row puts at the top.
    void NewCard()
    {
        // Starting from nothing keeps one row's tracks, pipes and links from being found by the
        // next. The path itself stays the same, so the card variable remains valid.
        std::filesystem::remove_all(card);
        mkdir(card.c_str(), 0755);
        mkdir((card + "/later").c_str(), 0755);
        ASSERT_TRUE(EncodeTone(card + "/later/good.ogg", 3.0));
    }

    void SetUp() override
    {
        // The base comes first because the temporary folder it provides is used below. The block
        // table is copied right after it, before any level or menu has run, and is the state that
        // later comparisons go back to.
        LoopTest::SetUp();
        memcpy(StartBlocks, TakenSize, sizeof(StartBlocks));
        Pack("good.zip", Level1(Backdrop(320, 240), FreeField(320, 240), GoodScript));
        card = tmp.Dir + "/card";
        NewCard();
        dir = tmp.Dir + "/data";
        mkdir(dir.c_str(), 0755);
        // The music rows need the mixer the game opens at start-up.
        if (!Mix_QuerySpec(NULL, NULL, NULL)) {
            // Mix_QuerySpec returns 0 while no audio is open, so a mixer opened by an earlier test
            // is reused instead of being opened a second time.
            SDL_InitSubSystem(SDL_INIT_AUDIO);
            Mix_OpenAudio(SOUND_RATE, SOUND_FORMAT, SOUND_CHANNELS, SOUND_SAMPLES);
        }
    }
    void TearDown() override
    {
        // Playback stops before the player's state is cleared. MusicDirDone and the environment
        // variable are reset as well, so that a later test does not inherit a finished search or
        // this fixture's card.
        MusicHalt();
        CleanMusicPlayer();
        MusicDirDone = 0;
        unsetenv("PP_MUSIC_DIR");
        LoopTest::TearDown();
    }

    void Capture()
    {
        // Text still buffered from before would otherwise be written after the switch and be
        // counted as the row's output.
        fflush(stdout);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    void Release()
    {
        // While captured, stdout goes to a file and may hold its text back in the buffer; flushing
        // makes the last lines part of out.
        fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }

    // Plays pack file from level 1 for at most frames frames.
    void PlayFor(const char *file, int frames)
    {
        // Whatever script an earlier run left is dropped before the quit frame is set, and
        // MainQuit is cleared because a value left over from the last run could end the new one at
        // once.
        ScriptReset();
        ScriptQuit(frames);
        MainQuit = 0;
        snprintf(LoadPack, sizeof(LoadPack), "%s", file);
        MainLoop();
        // The frame count is taken before the script is reset. A level that ends early, or does
        // not start, shows a smaller number than the frames asked for.
        played = ScriptFrame();
        ScriptReset();
    }

    void Run(const Row &r)
    {
        // Both baselines are taken after arrange has run, so the time and memory spent building
        // the row's files are not charged to the game.
        peakBefore = PeakKb();
        cpuBefore = CpuMs();
        switch (r.kind) {
        case LEVEL:
            Capture();
            PlayFor("x.zip", r.frames);
            Release();
            break;
        case MENU:
            Capture();
            // No ScriptReset here: the menu rows install their frame callback in arrange, and a
            // reset at this point would throw it away. It comes after the loop instead.
            MainQuit = 0;
            MenuLoop();
            Release();
            ScriptReset();
            break;
        case MUSIC:
            // The player is pointed at the card and its earlier search forgotten, so the row
            // begins with an unread folder.
            setenv("PP_MUSIC_DIR", card.c_str(), 1);
            CleanMusicPlayer();
            MusicDirDone = 0;
            // A fixed seed makes the choice among the tracks found so far repeat from run to run.
            srand(7);
            Capture();
            // The counter is a member so that check can read it afterwards, when it equals the
            // row's frames. The hook runs after a call of the player, which lets a row react to
            // what that call has just found.
            for (calls = 0; calls < r.frames; calls++) {
                MusicPlayerCycle();
                if (between)
                    between(calls);
            }
            Release();
            break;
        case BINARY:
            // The process was started in arrange and has ended by now, so there is nothing to run.
            // err is emptied because it would still hold the previous row's text.
            out = game.out;   // both streams, as they came
            err.clear();
            break;
        }
    }

    // The game carries on: a good pack plays its level, and nothing of the
    // row is left in upper memory or in the world.
    void CarryOn(const Row &r)
    {
        // The row's leftovers are judged before the good pack runs, because playing another level
        // could hide them.
        EXPECT_TRUE(BlocksAsAtStart()) << r.what << ": upper memory not given back";
        EXPECT_TRUE(DotList.empty() && ForceList.empty()) << r.what;
        // This overwrites out and err, so CarryOn must come after the row's own lines and check
        // have been judged.
        Capture();
        PlayFor("good.zip", 30);
        Release();
        EXPECT_NE(out.find("Running main loop...\n"), std::string::npos) << r.what << "\n" << out;
        EXPECT_EQ(out.find("Failed"), std::string::npos) << r.what << "\n" << out;
        EXPECT_STREQ(LevelName, "GOOD") << r.what;
        EXPECT_TRUE(BlocksAsAtStart()) << r.what << ": the good level left upper memory taken";
    }
};

// Lines of text, each with its line end.
bool HasLine(const std::string &text, const std::string &line)
{
    // The line must start the text or follow a line end, and must be ended itself. "Close dir: @"
    // therefore does not match "Close dir: @/a", nor a message that merely contains it.
    return text.rfind(line + "\n", 0) == 0 || text.find("\n" + line + "\n") != std::string::npos;
}

// A row's one bad track: tried once, however often the player picks again.
void OneFailure(Hostile &h)
{
    // Stepping one past each hit keeps find from returning the same one again. Playing several
    // hundred more calls must not raise the count above 1, which shows that the player dropped the
    // track after it failed.
    size_t n = 0;
    for (size_t at = 0; (at = h.out.find("Loading music failed: ", at)) != std::string::npos; at++)
        n++;
    EXPECT_EQ(n, 1u) << h.out;
}

// Presses in the menu, by frame; and what the menu listed.
std::vector<std::pair<int, int>> MenuPlan;
// These are globals because the frame callbacks capture nothing and have no other way to pass
// results out.
int MenuListed, Unlisted;
bool QuitInLastSlot;
void MenuDriver(int frame)
{
    // The list is read while the menu runs, since the menu releases its names when it ends. Index
    // 15 is the sixteenth slot: 15 packs and then QUIT.
    MenuListed = PackCount;
    QuitInLastSlot = PackNames[15] && strcmp(PackNames[15], "QUIT") == 0;
    for (auto &p : MenuPlan)
        if (p.first == frame)
            ScriptPress(frame, p.second);
}

// The slot of the first pack whose file name passes the test.
int SlotOf(bool (*want)(const char *))
{
    // The order of the packs comes from the menu, so rows look a pack up by its file name instead
    // of assuming a position. -1 means the menu did not list it.
    for (int i = 0; i < PackCount; i++)
        if (want(PackFiles[i]))
            return i;
    return -1;
}

}  // namespace

TEST_F(Hostile, EveryBadInputIsReportedAndTheGameCarriesOn)
{
    // 196 letters and ".zip" give exactly 200 characters. The static copy is there for the row
    // functions, which capture nothing; the local one serves the expected message.
    const std::string longName = std::string(196, 'n') + ".zip";
    static std::string LongName;
    LongName = longName;

    // Rows run from top to bottom in one process and one packs folder. Packs other than x.zip stay
    // there unless a check removes them, so a new row must cope with what earlier ones left.
    const Row rows[] = {
        // --- packs ------------------------------------------------------------
        { "a pack that is not a zip", LEVEL,
          [](Hostile &) { WriteFile("packs/x.zip", "These are a player's notes, not an archive.\n"); },
          {}, { "Running main loop..." },
          [](Hostile &h) { EXPECT_EQ(h.out, "") << "opening fails without a message"; } },
        { "an empty file", LEVEL,
          [](Hostile &) { WriteFile("packs/x.zip", ""); },
          {}, { "Running main loop..." },
          [](Hostile &h) { EXPECT_EQ(h.out, ""); } },
        { "a zip cut short", LEVEL,
          [](Hostile &h) {
              // A zip keeps its directory at the end, so the first half has lost it and the
              // archive does not open at all. The members in front of the cut do not matter.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), GoodScript));
              std::string z = ReadFile("packs/x.zip");
              WriteFile("packs/x.zip", z.substr(0, z.size() / 2));
          },
          {}, { "Running main loop..." },
          [](Hostile &h) { EXPECT_EQ(h.out, ""); } },
        { "a corrupt member: an inflate error in the backdrop", LEVEL,
          [](Hostile &h) {
              // The pack is written whole and damaged afterwards, and the assertion makes sure the
              // damage was really done; without it the row could pass on an intact pack.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), GoodScript));
              ASSERT_GT(FlipMemberBytes("packs/x.zip", "level1b.bmp", 0, 8), 0);
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {},
          [](Hostile &h) { EXPECT_STREQ(LevelName, "GOOD") << "the script still ran"; } },
        { "a corrupt member: a CRC error in a stored field map", LEVEL,
          [](Hostile &h) {
              // A stored member has no compressed stream that could break. The changed byte passes
              // through as data, and the checksum is what gives it away.
              std::vector<ZipMember> m = Level1(Backdrop(64, 48), FreeField(64, 48), GoodScript);
              m[1].deflated = false;
              h.Put("x.zip", m);
              ASSERT_GT(FlipMemberBytes("packs/x.zip", "level1f.bmp", 500, 1), 0);
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "a corrupt member: the script", LEVEL,
          [](Hostile &h) {
              // The 3000 blanks keep two calls far apart. SuccesRate starts the row at 0, so 5 or
              // 6 proves that a call ran, and a Lua error is the other accepted outcome.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5)\n" + std::string(3000, ' ') + "\nSucces(6)"));
              ASSERT_GT(FlipMemberBytes("packs/x.zip", "level1.lua", 2, 6), 0);
          },
          { "Running main loop..." }, {},
          [](Hostile &h) {
              // Whatever the damaged bytes make of it, Lua judges them as a
              // stranger's script: bounded, and with the five functions only.
              EXPECT_TRUE(h.out.find("LUA Error: ") != std::string::npos || SuccesRate == 5 ||
                          SuccesRate == 6) << h.out;
          } },
        { "a picture member that inflates far past its headers", LEVEL,
          [](Hostile &h) {
              // The claimed 1000 bytes are far fewer than the rows of a 320 x 240 picture need,
              // while the member really inflates to more than 4 MiB. Reading is held to the claim,
              // so the picture comes up short and is refused.
              h.Put("x.zip", Level1(Backdrop(320, 240) + std::string(4 << 20, '\0'), FreeField(64, 48),
                                     GoodScript));
              ClaimSize("packs/x.zip", "level1b.bmp", 1000);
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "a script member that inflates far past its headers", LEVEL,
          [](Hostile &h) {
              // "Succes(42)" is 10 characters, just the size claimed below. Cut there, the script
              // is complete and valid; reading further would reach Succes(7) and leave 7 instead
              // of 42.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(42)" + std::string(8 << 20, ' ') + "Succes(7)"));
              ClaimSize("packs/x.zip", "level1.lua", 10);
          },
          { "Running main loop..." }, { "LUA Error" },
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 42) << "only the bytes the headers promise are read"; } },
        { "overlapping entries: the field map's entry is the backdrop's", LEVEL,
          [](Hostile &h) {
              // Both members hold the same picture, so their sizes and checksums agree and the
              // shared entry reads correctly. Overlap by itself is thus no reason to refuse a
              // pack.
              std::string pic = Backdrop(64, 48);
              h.Put("x.zip", Level1(pic, pic, GoodScript));
              PointAt("packs/x.zip", "level1f.bmp", "level1b.bmp", 0);
          },
          { "Running main loop..." }, { "Failed" } },
        { "overlapping entries: the script's entry starts inside the backdrop", LEVEL,
          [](Hostile &h) {
              // The script's entry no longer leads to a local header, and without a script there
              // is no level. That is why this row expects the main loop not to start, unlike the
              // rows with broken pictures.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), GoodScript));
              PointAt("packs/x.zip", "level1.lua", "level1b.bmp", 40);
          },
          { "FATAL: Couldn't find levelX.lua!" }, { "Running main loop..." } },

        // --- pictures ----------------------------------------------------------
        { "the 126-byte BMP with bit count 0x3004", LEVEL,
          [](Hostile &h) {
              // The low byte of 0x3004 is 4, an ordinary bit count, so a reader that kept only 8
              // bits would take the picture for a normal one.
              std::string bad = HostileBmp(4, 4, 0x3004, 72);
              ASSERT_EQ(bad.size(), 126u);
              h.Put("x.zip", Level1(bad, FreeField(64, 48), GoodScript));
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {},
          [](Hostile &h) { EXPECT_LT(PeakKb() - h.peakBefore, 64 * 1024) << "kB more at the peak"; } },
        { "the 118-byte header claiming 16383 x 32767 pixels", LEVEL,
          [](Hostile &h) {
              // At 3 bytes a pixel a row is 49149 bytes, padded to 49152; times 32767 rows that is
              // about 1.5 GiB, claimed by a file with 64 bytes of pixel data.
              std::string bad = HostileBmp(16383, 32767, 24, 64);
              ASSERT_EQ(bad.size(), 118u);
              h.Put("x.zip", Level1(Backdrop(64, 48), bad, GoodScript));
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {},
          // The fault allocated and cleared 1.5 GiB: the peak shows it.
          [](Hostile &h) { EXPECT_LT(PeakKb() - h.peakBefore, 64 * 1024) << "kB more at the peak"; } },
        { "a picture 0 wide", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(HostileBmp(0, 48, 24, 64), FreeField(64, 48), GoodScript)); },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "pixel data past the end of the member", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(HostileBmp(64, 64, 24, 10), FreeField(64, 48), GoodScript)); },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "a PNG with 1,000 text chunks, each inflating to 4 MiB", LEVEL,
          [](Hostile &h) {
              // The text chunk starts with its keyword, the zero that ends it and a zero for the
              // compression method, 9 bytes in all. The length is given because the literal would
              // otherwise stop at the first zero.
              std::string text = PngChunk("zTXt", std::string("Comment\0\0", 9) + ZlibBytes(std::string(4 << 20, 'a'))), all;
              for (int i = 0; i < 1000; i++)
                  all += text;
              h.Put("x.zip", Level1(PngWith(Picture(64, 48, 90, 30, 200), all), FreeField(64, 48), GoodScript));
          },
          { "Running main loop..." }, { "Failed" },
          [](Hostile &h) {
              // The decoder never sees them: the 4 GiB they hold cost seconds.
              EXPECT_LT(CpuMs() - h.cpuBefore, 1000) << "ms of CPU for the level";
              // The limit is 64 MiB in kilobytes, room for sixteen inflated chunks out of the
              // thousand.
              EXPECT_LT(PeakKb() - h.peakBefore, 64 * 1024) << "kB more at the peak";
          } },
        { "a PNG whose image data inflates past its rows", LEVEL,
          [](Hostile &h) {
              // An 8 x 8 grey picture needs 8 rows of a filter byte and 8
              // samples; 64 MiB follow.
              std::string ihdr;
              // PNG numbers have the high byte first and PutLE writes the low byte first.
              // 0x08000000 thus comes out as 00 00 00 08, which PNG reads as 8.
              PutLE(ihdr, 0, 0x08000000, 4);
              PutLE(ihdr, 4, 0x08000000, 4);
              // Bit depth 8 and colour type 0, grey, then zeros for compression, filter and
              // interlace. The explicit length keeps the zeros in.
              ihdr += std::string("\x08\x00\x00\x00\x00", 5);
              // The rows take 8 * (1 + 8) = 72 bytes of the inflated data; the rest is surplus.
              // Chunks are built with PngChunk so that the surplus is the one thing out of order.
              std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
                                PngChunk("IDAT", ZlibBytes(std::string(72 + (64 << 20), '\0'))) + PngChunk("IEND", "");
              h.Put("x.zip", Level1(png, FreeField(64, 48), GoodScript));
          },
          { "Failed to load from RWops", "Running main loop...",
            "UpperFree of not UpperMalloced mem: (nil)" }, {},
          [](Hostile &h) { EXPECT_LT(CpuMs() - h.cpuBefore, 1000) << "ms of CPU for the level"; } },
        { "a BMP whose pixel data starts further than BMP_MAX_GAP past its headers", LEVEL,
          [](Hostile &h) {
              // The gap is one byte over the limit. The file really contains the gap and 8 rows of
              // 8 * 3 = 24 bytes, so missing data cannot be the reason for the refusal.
              BmpHeader far;
              far.w = far.h = 8;
              far.offset = 54 + BMP_MAX_GAP + 1;
              h.Put("x.zip", Level1(BmpFile(far, std::string(BMP_MAX_GAP + 1 + 8 * 24, 'x')), FreeField(64, 48),
                                     GoodScript));
          },
          { "Failed to load from RWops", "Running main loop...",
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "a BMP whose pixel data starts BMP_MAX_GAP past its headers", LEVEL,
          [](Hostile &h) {
              // The same picture with a gap of exactly the limit must load. Together the two rows
              // pin the comparison to the byte.
              BmpHeader near;
              near.w = near.h = 8;
              near.offset = 54 + BMP_MAX_GAP;
              h.Put("x.zip", Level1(BmpFile(near, std::string(BMP_MAX_GAP + 8 * 24, 'x')), FreeField(64, 48),
                                     GoodScript));
          },
          { "Running main loop..." }, { "Failed" } },
        { "run-length data far longer than its picture", LEVEL,
          [](Hostile &h) {
              // An 8 x 8 picture of 8 MiB of single-pixel runs, then the end mark.
              BmpHeader rle;
              // Compression 1 is 8-bit run-length coding. Its palette has 256 entries of 4 bytes,
              // which is why the pixel data starts 1024 bytes behind the headers.
              rle.w = rle.h = 8;
              rle.bits = 8;
              rle.compression = 1;
              rle.offset = 54 + 1024;
              std::string runs;
              // A run is a count and a colour, here 1 and 0. 4 << 20 of them make 8 MiB for a
              // picture of 64 pixels.
              for (int i = 0; i < 4 << 20; i++)
                  runs += std::string("\x01\x00", 2);
              h.Put("x.zip", Level1(BmpFile(rle, std::string(1024, '\0') + runs + std::string("\0\1", 2)),
                                     FreeField(64, 48), GoodScript));
          },
          { "Failed to load from RWops", "Running main loop...",
            "UpperFree of not UpperMalloced mem: (nil)" }, {} },
        { "a level 8,200 x 240", LEVEL,
          [](Hostile &h) {
              // Upper memory holds both pictures (3.9 MB each); a goal stands
              // across the stream's path.
              auto field = [](int x, int) { return (uint32_t)(x >= 60 && x < 64 ? 0 : FREE_RGB); };
              // The goal is a strip 4 pixels wide at x 60 to 63 over the full height, 40 pixels
              // from the start at x 20, so dots can reach it within the row's 40 frames. The force
              // at x 8000 puts something near the far end of the wide level.
              h.Put("x.zip", Level1(Backdrop(8200, 240), BmpBytes(Picture(8200, 240, field)),
                                     "Start(20, 120, 0, 0, 4) Succes(50) Force(8000, 120, 0) LevelName('WIDE')"));
          },
          { "Running main loop..." }, { "Failed", "UpperMalloc" },
          [](Hostile &h) { EXPECT_GT(FinishCount, 0) << "dots reach the goal"; },
          40 },
        { "a field map 0 wide with Wrap set", LEVEL,
          [](Hostile &h) {
              // Wrapping brings a position back by whole widths, and with a width of 0 that makes
              // no progress. The row asks for 60 frames and compares played with it, so a level
              // that stopped early would show too.
              h.Put("x.zip", Level1(Backdrop(64, 48), HostileBmp(0, 48, 24, 64),
                                     "Wrap(1) Start(10, 10, 0, 0, 4) Force(30, 30, 20)"));
          },
          { "Failed to load from RWops", "Running main loop...",
            // the empty surface, destroyed at the end of the level
            "UpperFree of not UpperMalloced mem: (nil)" }, {},
          [](Hostile &h) {
              EXPECT_EQ(h.played, 60) << "every frame ran: no wrap loop without end";
              EXPECT_EQ(Wrap, 1);
              EXPECT_GE(RestartCount, 60) << "every dot is lost at once and launched again";
          },
          60 },

        // --- scripts -------------------------------------------------------------
        { "a script that never ends", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), "Succes(5) while true do end")); },
          { "Running main loop..." }, {},
          [](Hostile &h) {
              // The call in front of the endless loop took effect: stopping a script does not undo
              // what it has already set.
              EXPECT_EQ(SuccesRate, 5);
              // Whichever bound comes first on this machine.
              EXPECT_TRUE(HasLine(h.out, "LUA Error: script stopped after 10000000 instructions") ||
                          HasLine(h.out, "LUA Error: script stopped after 500 ms")) << h.out;
          } },
        { "a script that doubles a string", LEVEL,
          [](Hostile &h) {
              // The string doubles with every pass: 30 passes would make 1 GiB. That is a handful
              // of instructions, so a limit on their number would come much too late, and memory
              // has to be the bound.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5) local s = 'x' while true do s = s .. s end"));
          },
          { "LUA Error: not enough memory", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 5); } },
        { "a script that concatenates quadratically", LEVEL,
          [](Hostile &h) {
              // Each pass copies the whole string to put two characters in front. After 10000
              // passes it is 20000 long, but about 100 million characters have been copied, so the
              // work grows far faster than the instruction count.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5) local s = '' for i = 1, 1000000 do s = 14 .. s end"));
          },
          { "Running main loop..." }, {},
          [](Hostile &h) {
              // Memory and time both run out here, and which comes first depends on the machine,
              // so either message is accepted.
              EXPECT_EQ(SuccesRate, 5);
              EXPECT_TRUE(HasLine(h.out, "LUA Error: not enough memory") ||
                          HasLine(h.out, "LUA Error: script stopped after 500 ms")) << h.out;
          } },
        { "a loop of Force calls", LEVEL,
          [](Hostile &h) {
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5) for i = 1, 10000000 do Force(i % 64, 20, 30) end Succes(6)"));
              // The forces are counted while frames are played, because CarryOn expects the list
              // to be empty once the level is over. The callback captures nothing, so it borrows
              // the global MenuListed for the number.
              OnFrame = [] { MenuListed = (int)ForceList.size(); };
          },
          { "LUA Error: [string \"?\"]:1: script stopped after 64 forces", "Running main loop..." }, {},
          [](Hostile &h) {
              // The hook is taken out before CarryOn plays the good pack; left in place it would
              // keep overwriting MenuListed in later rows.
              OnFrame = NULL;
              EXPECT_EQ(SuccesRate, 5);
              EXPECT_EQ(MenuListed, 64) << "forces in play";
          } },
        { "12,000 lines of Force()", LEVEL,
          [](Hostile &h) {
              std::string lines;
              for (int i = 0; i < 12000; i++)
                  lines += "Force(" + std::to_string(i % 300) + ", 20, 5)\n";
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), lines));
          },
          { "LUA Error: [string \"?\"]:65: script stopped after 64 forces", "Running main loop..." }, {} },
        { "a 256 KiB chain of or terms", LEVEL,
          [](Hostile &h) {
              // Compiling it is quadratic: seconds, unbounded by the hook.
              std::string chain = "Succes(5) local a = a";
              // A term adds 5 characters, so the loop ends at SCRIPT_MAX_MEMBER - 12 at most. The
              // 10 characters of " Succes(6)" bring that to 2 below the limit, so the time bound
              // is what stops this script, not its size.
              while (chain.size() < SCRIPT_MAX_MEMBER - 16)
                  chain += " or a";
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), chain + " Succes(6)"));
          },
          { "LUA Error: script stopped after 500 ms", "Running main loop..." }, {},
          [](Hostile &h) {
              EXPECT_EQ(SuccesRate, 0) << "nothing of a chunk that does not compile runs";
              // The script may use 500 ms; the remainder is allowance for unpacking, the pictures
              // and the frames.
              EXPECT_LT(CpuMs() - h.cpuBefore, 1500) << "ms of CPU for the level";
          } },
        { "a table of colliding keys", LEVEL,
          [](Hostile &h) {
              // Keys that share their slot in every size the table grows to
              // next make each rehash quadratic, all in one instruction.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5) local t, m = {}, 1 while true do m = m * 2 for i = 1, m do "
                                     "t[i * (2 * m - 1)] = i end end"));
          },
          { "Running main loop..." }, {},
          [](Hostile &h) {
              // The keys are multiples of 2 * m - 1: for m = 4 they are 7, 14, 21 and 28,
              // multiples of one less than 8. The first call ran before the table was built, so 5
              // must have been kept.
              EXPECT_EQ(SuccesRate, 5);
              EXPECT_TRUE(HasLine(h.out, "LUA Error: script stopped after 500 ms") ||
                          HasLine(h.out, "LUA Error: not enough memory")) << h.out;
              EXPECT_LT(CpuMs() - h.cpuBefore, 1500) << "ms of CPU for the level";
          } },
        { "100,000 nested parentheses", LEVEL,
          [](Hostile &h) {
              // The nesting is refused while compiling, before any statement runs. That is why
              // Succes(5) at the front leaves SuccesRate at 0, while scripts that fail when
              // running keep their 5.
              std::string deep = "Succes(5) Succes(" + std::string(100000, '(') + "1" + std::string(100000, ')') + ")";
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), deep));
          },
          { "LUA Error: [string \"?\"]:1: chunk has too many syntax levels", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 0) << "nothing of a chunk that does not compile runs"; } },
        { "division by zero", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), "Succes(5)\nSucces(1 / 0)")); },
          { "LUA Error: [string \"?\"]:2: attempt to divide by zero", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 5); } },
        { "remainder by zero", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), "Succes(5)\nlocal z = 0\nSucces(7 % z)")); },
          { "LUA Error: [string \"?\"]:3: attempt to divide by zero", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 5); } },
        { "INT_MIN / -1", LEVEL,
          [](Hostile &h) {
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48),
                                     "Succes(5)\nlocal m = -2147483647 - 1\nSucces(m / -1)\nSucces(m % -1)"));
          },
          // The one quotient 32 bits cannot hold is refused, not trapped on.
          { "LUA Error: [string \"?\"]:3: integer overflow in division", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 5); } },
        { "a binary chunk", LEVEL,
          [](Hostile &h) { h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), PrecompiledChunk())); },
          { "LUA Error: precompiled scripts are not accepted", "Running main loop..." }, {},
          [](Hostile &h) { EXPECT_EQ(SuccesRate, 0); } },
        { "a level name of 1,000 characters", LEVEL,
          [](Hostile &h) {
              // The name is cut, not refused: 63 characters remain, and the script raises no error
              // over it.
              h.Put("x.zip", Level1(Backdrop(64, 48), FreeField(64, 48), "LevelName('" + std::string(1000, 'L') + "')"));
          },
          { "Running main loop..." }, { "LUA Error" },
          [](Hostile &h) { EXPECT_EQ(std::string(LevelName), std::string(63, 'L')); } },

        // --- the packs folder ------------------------------------------------------
        { "a pack file name of 200 characters", MENU,
          [](Hostile &h) {
              h.Put(LongName, Level1(Backdrop(64, 48), FreeField(64, 48), GoodScript));
              // Frame 2: find the rows, walk down to the long name and choose
              // it; then walk on to the good pack and choose that.
              MenuPlan.clear();
              ScriptReset();
              // The rows' order is not known until the menu has read the folder. Frame 2 therefore
              // looks it up and writes the plan, and MenuDriver carries it out from frame 3 on.
              ScriptOnFrame([](int f) {
                  MenuDriver(f);
                  if (f != 2)
                      return;
                  int lng = SlotOf([](const char *n) { return strlen(n) == 200; });
                  int good = SlotOf([](const char *n) { return strcmp(n, "good.zip") == 0; });
                  int at = 3;
                  for (int i = 0; i < lng; i++)
                      MenuPlan.push_back({ at++, BTN_DOWN });
                  MenuPlan.push_back({ at++, BTN_START });
                  // From the long name the cursor walks straight to the good pack, down or up.
                  // With the long name in slot 0 and the good one in slot 1, START comes at frame
                  // 3, DOWN at 4 and START at 10.
                  for (int i = lng; i != good; i += good > lng ? 1 : -1)
                      MenuPlan.push_back({ at++, good > lng ? BTN_DOWN : BTN_UP });
                  MenuPlan.push_back({ at + 5, BTN_START });
              });
          },
          { "Running menu loop...", "FATAL: Pack file name too long: " + longName }, {},
          [](Hostile &h) {
              // LoadPack names the second choice, so the refused name neither ended the menu nor
              // stayed behind in a shortened form.
              EXPECT_STREQ(LoadPack, "good.zip") << "the menu went on and took the next choice";
              EXPECT_EQ(MainQuit, 0);
          } },
        { "a FIFO, a device and a folder named like packs", MENU,
          [](Hostile &h) {
              // Opening a FIFO can wait for a writer that does not come, and /dev/zero has no end.
              // The link to a regular file is the counterexample: the type behind a link decides,
              // not the link.
              ASSERT_EQ(mkfifo("packs/pipe.zip", 0644), 0);
              ASSERT_EQ(symlink("/dev/zero", "packs/zero.zip"), 0);
              ASSERT_EQ(mkdir("packs/folder.zip", 0755), 0);
              ASSERT_EQ(symlink("good.zip", "packs/link.zip"), 0);
              // Frame 2: find the link to the good pack and choose it.
              MenuPlan.clear();
              ScriptReset();
              ScriptOnFrame([](int f) {
                  MenuDriver(f);
                  if (f != 2)
                      return;
                  int link = SlotOf([](const char *n) { return strcmp(n, "link.zip") == 0; });
                  Unlisted = SlotOf([](const char *n) {
                      return strcmp(n, "pipe.zip") == 0 || strcmp(n, "zero.zip") == 0 || strcmp(n, "folder.zip") == 0;
                  });
                  // Without this fallback a missing link would give a plan that starts nothing,
                  // and the menu loop would keep the test waiting. The failure is recorded and
                  // QUIT ends the row.
                  if (link < 0) {
                      ADD_FAILURE() << "link.zip is not listed";
                      link = MENU_SLOTS - 1;   // QUIT, so that the menu ends
                  }
                  // The cursor starts at slot 0, so slot n takes n presses. For slot 2 that is
                  // DOWN at frames 3 and 4 and START at 5.
                  for (int i = 0; i < link; i++)
                      MenuPlan.push_back({ 3 + i, BTN_DOWN });
                  MenuPlan.push_back({ 3 + link, BTN_START });
              });
          },
          { "Running menu loop...", "Not a pack: packs/pipe.zip is a FIFO", "Not a pack: packs/zero.zip is a device",
            "Not a pack: packs/folder.zip is a folder" }, {},
          [](Hostile &h) {
              EXPECT_EQ(Unlisted, -1) << "none of the three is listed";
              EXPECT_STREQ(LoadPack, "link.zip") << "the link to the good pack is";
              // These entries would be reported again by the next menu row. remove also takes away
              // the folder, because it is empty.
              remove("packs/pipe.zip");
              remove("packs/zero.zip");
              remove("packs/folder.zip");
              remove("packs/link.zip");
          } },
        { "40 packs in the folder", MENU,
          [](Hostile &h) {
              for (int i = 0; i < 40; i++) {
                  char name[32];
                  snprintf(name, sizeof(name), "p%02d.zip", i);
                  h.Put(name, Level1(Backdrop(8, 8), FreeField(8, 8), GoodScript));
              }
              // UP on the first row wraps round to the last, so QUIT is reached with one press
              // however many packs there are.
              MenuPlan = { { 3, BTN_UP }, { 5, BTN_START } };   // up to QUIT, choose it
              ScriptReset();
              ScriptOnFrame(MenuDriver);
          },
          { "Running menu loop..." }, {},
          [](Hostile &h) {
              // 15 packs and QUIT fill the 16 slots. The folder holds more than 40 packs by now,
              // since the good one is there too, and the surplus is left out without ending the
              // menu.
              EXPECT_EQ(MenuListed, 15) << "the first 15 are listed";
              EXPECT_TRUE(QuitInLastSlot);
              EXPECT_EQ(LoadPack[0], 0) << "QUIT chosen";
              EXPECT_EQ(PackCount, 0) << "the menu's copies were released";
              for (int i = 0; i < MENU_PACKS; i++)
                  EXPECT_TRUE(PackNames[i] == NULL && PackFiles[i] == NULL);
          } },

        { "a pack that became a FIFO after the menu listed it", LEVEL,
          [](Hostile &) { ASSERT_EQ(mkfifo("packs/x.zip", 0644), 0); },
          { "FATAL: Not a pack: packs/x.zip is a FIFO" }, { "Running main loop..." } },
        { "a pack that became a folder", LEVEL,
          [](Hostile &) { ASSERT_EQ(mkdir("packs/x.zip", 0755), 0); },
          { "FATAL: Not a pack: packs/x.zip is a folder" }, { "Running main loop..." } },

        // --- data files and devices --------------------------------------------------
        { "missing splash, font and sounds", BINARY,
          [](Hostile &h) {
              // The gfx folder exists but has no files in it, so the failures are those of missing
              // files. They are reported, and the menu must still come up.
              mkdir((h.dir + "/gfx").c_str(), 0755);   // a data folder, but empty
              h.game = RunGame(h.dir, "dummy", "dummy", "Running menu loop...");
          },
          { "Start...", "Failed to load: gfx/tinyfont.bmp", "Failed to load: gfx/splash.png",
            "Running menu loop...", "UpperFree of not UpperMalloced mem: (nil)" }, {},
          [](Hostile &h) {
              // The exit code means something only when the process ended by itself; after death
              // by a signal WEXITSTATUS is no answer. So the first test is fatal and prints the
              // output.
              ASSERT_TRUE(WIFEXITED(h.game.status)) << h.game.out;
              EXPECT_EQ(WEXITSTATUS(h.game.status), 0) << "a clean shutdown on SIGTERM";
          } },
        { "no audio device", BINARY,
          [](Hostile &h) { h.game = RunGame(PP_GAME_DIR, "dummy", "no-such-audio", "Running menu loop..."); },
          { "Start...", "Running menu loop..." }, { "Failed to load" },
          [](Hostile &h) {
              ASSERT_TRUE(WIFEXITED(h.game.status)) << h.game.out;
              EXPECT_EQ(WEXITSTATUS(h.game.status), 0);
          } },

        // --- the music card --------------------------------------------------------------
        { "a FIFO named like a track", MUSIC,
          [](Hostile &h) { ASSERT_EQ(mkfifo((h.card + "/pipe.mp3").c_str(), 0644), 0); },
          {}, { "FILE: " + std::string("@/pipe.mp3") }, nullptr, 20 },
        { "/dev/zero behind a link", MUSIC,
          [](Hostile &h) { ASSERT_EQ(symlink("/dev/zero", (h.card + "/zero.mp3").c_str()), 0); },
          {}, { "FILE: @/zero.mp3" }, nullptr, 20 },
        { "links that loop", MUSIC,
          [](Hostile &h) {
              // Followed blindly, these links give paths without end, such as a/up/a/up or
              // root/root. A search that goes by path names would take each of them for a new
              // folder.
              mkdir((h.card + "/a").c_str(), 0755);
              ASSERT_EQ(symlink("..", (h.card + "/a/up").c_str()), 0);
              ASSERT_EQ(symlink(".", (h.card + "/a/here").c_str()), 0);
              ASSERT_EQ(symlink(h.card.c_str(), (h.card + "/root").c_str()), 0);
          },
          { "DIR: @/a", "Close dir: @/a", "Close dir: @" }, {},
          [](Hostile &h) {
              // The three folders are the card, a and later. The links lead back to folders
              // already searched and must add neither an opening nor a second copy of the good
              // track.
              size_t opens = 0, at = 0;
              while ((at = h.out.find("Open dir: ", at)) != std::string::npos)
                  opens++, at++;
              EXPECT_EQ(opens, 3u) << "each folder searched once\n" << h.out;
              EXPECT_EQ(MusicList.size(), 1u);
          },
          40 },
        { "a folder that cannot be opened", MUSIC,
          [](Hostile &h) {
              std::string locked = h.card + "/locked";
              mkdir(locked.c_str(), 0755);
              ASSERT_TRUE(EncodeTone(locked + "/inside.ogg", 0.2));
              // An ordinary user gets the error from the permissions alone and needs no hook, so
              // arrange ends here.
              if (geteuid() != 0) {
                  chmod(locked.c_str(), 0);
                  return;
              }
              // Permissions do not bind root: the folder goes away between
              // being listed and being opened, which fails the same opendir.
              h.between = [locked, gone = false](int) mutable {
                  // The folder is removed once the search has put it on its list, so it is known
                  // but no longer there when its turn comes. The flag lives in the stored function
                  // and keeps the hook from looking again after that.
                  for (size_t i = 0; i < DirList.size() && !gone; i++)
                      if (locked == DirList[i])
                          gone = std::filesystem::remove_all(locked) > 0;
              };
          },
          { "DIR: @/locked" }, { "Open dir: @/locked", "inside.ogg" },
          [](Hostile &h) {
              // Without its permissions back, NewCard could not empty and remove the folder. In
              // the root case it is already gone and the call simply fails.
              chmod((h.card + "/locked").c_str(), 0755);
              EXPECT_TRUE(DirList.empty() && !MusicDirFD) << "the search went on to its end";
          },
          30 },
        { "an empty .mp3", MUSIC,
          [](Hostile &h) { WriteFile(h.card + "/empty.mp3", ""); },
          { "FILE: @/empty.mp3", "Playing: @/empty.mp3", "Loading music failed: no MP3 frames found" }, {},
          OneFailure, 40 },
        { "an MP3 renamed .ogg", MUSIC,
          [](Hostile &h) { ASSERT_TRUE(EncodeTone(h.card + "/renamed.mp3", 0.3)); rename((h.card + "/renamed.mp3").c_str(), (h.card + "/renamed.ogg").c_str()); },
          { "FILE: @/renamed.ogg", "Playing: @/renamed.ogg",
            "Loading music failed: not an Ogg Vorbis stream" }, {}, OneFailure, 40 },
        { "random bytes", MUSIC,
          [](Hostile &h) { WriteFile(h.card + "/noise.mp3", RandomBytes(30000, 7)); },
          { "Playing: @/noise.mp3", "Loading music failed: no MP3 frames found" }, {}, OneFailure, 40 },
        { "an Ogg header claiming 1,000,000,000 Hz, its page checksum fixed", MUSIC,
          [](Hostile &h) {
              // A real track is encoded first and only its header is altered, so the refusal comes
              // from the claimed rate and not from damaged data around it.
              ASSERT_TRUE(EncodeTone(h.card + "/rate.ogg", 0.3));
              WriteFile(h.card + "/rate.ogg", OggLie(ReadFile(h.card + "/rate.ogg"), 0, 1, 1000000000));
          },
          { "Playing: @/rate.ogg",
            "Loading music failed: sample rate 1000000000 Hz is out of range (8000 to 192000 Hz)" }, {},
          OneFailure, 40 },
        { "an Ogg header claiming 200 channels, its page checksum fixed", MUSIC,
          [](Hostile &h) {
              ASSERT_TRUE(EncodeTone(h.card + "/wide.ogg", 0.3));
              WriteFile(h.card + "/wide.ogg", OggLie(ReadFile(h.card + "/wide.ogg"), 0, 200, 22050));
          },
          { "Playing: @/wide.ogg", "Loading music failed: 200 channels are out of range (1 to 8)" }, {},
          OneFailure, 40 },
        { "an Ogg file cut inside its headers", MUSIC,
          [](Hostile &h) {
              // The first 1000 bytes begin like any Ogg file but end before the headers a decoder
              // needs are complete.
              ASSERT_TRUE(EncodeTone(h.card + "/cut.ogg", 0.3));
              WriteFile(h.card + "/cut.ogg", ReadFile(h.card + "/cut.ogg").substr(0, 1000));
          },
          { "Playing: @/cut.ogg", "Loading music failed: not an Ogg Vorbis stream" }, {}, OneFailure, 40 },
        { "an ID3v2 tag hiding frames of another rate", MUSIC,
          [](Hostile &h) {
              // The tag's contents are a complete MP3 at 8000 Hz. A reader that looks for the
              // first frame without skipping the tag by its length would take the wrong rate from
              // it.
              Tone hidden;
              hidden.rate = 8000;
              ASSERT_TRUE(MakeTrack(h.card + "/8k.mp3", hidden));
              ASSERT_TRUE(EncodeTone(h.card + "/real.mp3", 0.3));
              WriteFile(h.card + "/tagged.mp3", Id3v2Tag(ReadFile(h.card + "/8k.mp3"), 0) +
                                                         ReadFile(h.card + "/real.mp3"));
              // The two parts are removed so that the search meets only the combined file and the
              // good track.
              remove((h.card + "/8k.mp3").c_str());
              remove((h.card + "/real.mp3").c_str());
          },
          { "Playing: @/tagged.mp3" }, { "Loading music failed" }, nullptr, 10 },
        { "a track that became a FIFO after the search", MUSIC,
          [](Hostile &h) {
              // Found as a plain file while the good track plays, then
              // swapped; halting the good track makes the player pick again.
              std::string deeper = h.card + "/later/deeper", track = deeper + "/swapped.mp3";
              // The track lies below the folder of the good one, so the search gets to it later,
              // when the good track has been found.
              mkdir(deeper.c_str(), 0755);
              ASSERT_TRUE(EncodeTone(track, 0.3));
              // The hook does nothing until the track is on the player's list, then swaps it for a
              // FIFO of the same name. From there on it halts the music after every call, so the
              // player picks again and comes to the swapped entry.
              h.between = [track, swapped = false](int) mutable {
                  if (!swapped && std::find(MusicList.begin(), MusicList.end(), track) == MusicList.end())
                      return;
                  if (!swapped) {
                      remove(track.c_str());
                      swapped = mkfifo(track.c_str(), 0644) == 0;
                  }
                  MusicHalt();
              };
              // Opening the FIFO could block for good, and then no assertion would ever be
              // reached. The signal ends the process instead; check cancels it so that it does not
              // strike a later row.
              alarm(60);   // a hang at the open fails the test
          },
          { "FILE: @/later/deeper/swapped.mp3", "Playing: @/later/deeper/swapped.mp3",
            "Loading music failed: not a regular file" }, {},
          [](Hostile &h) {
              alarm(0);
              OneFailure(h);
          },
          200 },
        { "10,000 files", MUSIC,
          [](Hostile &h) {
              // The names do not look like tracks, so the list must end with the good one alone.
              // The row's 10010 calls leave a few over for the entries that are not notes.
              for (int i = 0; i < 10000; i++) {
                  char name[32];
                  snprintf(name, sizeof(name), "/note%05d.txt", i);
                  // The files stay empty and are closed at once; 10000 open descriptors would run
                  // into the process limit.
                  int fd = open((h.card + name).c_str(), O_CREAT | O_WRONLY, 0644);
                  close(fd);
              }
          },
          { "Close dir: @" }, {},
          [](Hostile &h) {
              EXPECT_EQ(MusicList.size(), 1u);
              EXPECT_GE(h.calls, 10000) << "one entry a call";
          },
          10010 },
    };

    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The game's globals are set to known values before each row. A check that expects
        // SuccesRate 0 or an empty name would otherwise see what the row before had set.
        ScriptReset();
        between = nullptr;
        SuccesRate = 0;
        LevelName[0] = 0;
        Wrap = 0;
        RestartCount = FinishCount = 0;
        if (r.arrange)
            r.arrange(*this);
        // The order is fixed: files first, then the game, then the comparison of its output. Rows
        // of kind BINARY have already run the game in arrange.
        Run(r);
        ScriptReset();
        // Replaces every @ by the card's path. The path must not contain an @ of its own, or the
        // loop would not end.
        auto fill = [&](std::string s) {
            for (size_t at; (at = s.find('@')) != std::string::npos;)
                s.replace(at, 1, card);
            return s;
        };
        // Standard output first, then standard error.
        std::string both = out + err;
        // Expected lines have to match whole, while unwanted text is searched as a fragment. Both
        // work on the joined output, so a row need not say which stream a message takes, and the
        // order of the lines is not tested.
        for (const std::string &line : r.printed)
            EXPECT_TRUE(HasLine(both, fill(line))) << r.what << ": missing \"" << fill(line) << "\" in\n" << both;
        for (const std::string &bit : r.notPrinted)
            EXPECT_EQ(both.find(fill(bit)), std::string::npos) << r.what << ": printed \"" << fill(bit) << "\"\n" << both;
        if (r.check)
            r.check(*this);

        if (r.kind == MUSIC) {
            // The good track is found and played, whatever else lies on the
            // card; the calls come at about frame pace, so tracks can end.
            std::string good = "Playing: " + card + "/later/good.ogg", last;
            // Keeps the last track announced. A capture without a "Playing: " line leaves the
            // earlier value, because a track can go on playing through many calls that print
            // nothing.
            auto lastTrack = [&] {
                size_t at = out.rfind("Playing: ");
                if (at != std::string::npos)
                    last = out.substr(at, out.find('\n', at) - at);
            };
            lastTrack();
            // At most 500 rounds of 10 ms, about 5 s. The loop ends as soon as music is playing
            // and the good track was the last one announced; the announcement alone would not show
            // that it loaded.
            for (int i = 0; i < 500 && !(MusicPlaying() && last == good); i++) {
                SDL_Delay(10);
                Capture();
                MusicPlayerCycle();
                Release();
                lastTrack();
            }
            EXPECT_TRUE(MusicPlaying() && last == good) << r.what << ": " << last;
            MusicHalt();
            CleanMusicPlayer();
            MusicDirDone = 0;
            // The card is rebuilt for the next row, after the player has let go of its tracks.
            NewCard();
        }
        // The binary ran as a process of its own, so this process's upper memory and world say
        // nothing about it.
        if (r.kind != BINARY)
            CarryOn(r);
        // Some rows leave a FIFO or an empty folder under this name, and remove takes those too.
        // Left in place they would make the next mkfifo or mkdir fail.
        remove("packs/x.zip");
    }
}

// --- regression fixtures for what fuzzing found ------------

namespace {

// A stream over memory that counts the bytes its reader asked for.
size_t Asked;

// Counts what is asked for before the read is tried, so requests past the end of the data count in
// full even though they deliver nothing. The wrapped stream is kept in data1 and does the actual
// work.
int CountRead(SDL_RWops *rw, void *p, int size, int n)
{
    Asked += (size_t)size * n;
    return SDL_RWread((SDL_RWops *)rw->hidden.unknown.data1, p, size, n);
}
int CountSeek(SDL_RWops *rw, int offset, int whence)
{
    return SDL_RWseek((SDL_RWops *)rw->hidden.unknown.data1, offset, whence);
}
int CountClose(SDL_RWops *rw)
{
    // The inner stream goes first, because the pointer to it lives in the wrapper that is freed
    // next.
    SDL_RWclose((SDL_RWops *)rw->hidden.unknown.data1);
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops *Counting(const std::string &bytes)
{
    // The inner stream reads straight from the string's memory without copying it, so the string
    // must outlive the stream. A temporary must not be passed to a Surface that reads later.
    SDL_RWops *rw = SDL_AllocRW();
    rw->hidden.unknown.data1 = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
    rw->read = CountRead;
    rw->seek = CountSeek;
    rw->close = CountClose;
    rw->write = NULL;
    return rw;
}

}  // namespace

// SDL_image's PNG reader ignores short reads, so a chunk that claims more
// bytes than the picture holds made libpng read on through 1.5 GiB of
// nothing: 22 s for a 238-byte member. The chunks are checked first now.
TEST(PackPictures, APngChunkLongerThanThePictureIsRefusedUnread)
{
    InitUpperMem();
    std::string good = PngBytes(Picture(19, 11, [](int, int y) { return (uint32_t)(y * 20) * 0x010101; }));
    {
        // The undamaged picture goes through the same counting stream first, which shows that the
        // wrapper itself does not cause the refusal below. A width of 19 gives a surface 20 wide.
        Surface s(Counting(good));
        EXPECT_EQ(s.GetWidth(), 20);
    }
    std::string bad = good;
    // A chunk's length stands in the 4 bytes before its type, high byte first. Setting the first
    // of them to 0x60 makes the length at least 0x60000000, which is 1.5 GiB.
    size_t idat = bad.find("IDAT") - 4;
    bad[idat] = 0x60;   // the chunk now claims 1.5 GiB
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Cleared after the good picture, so the count covers the damaged one alone.
    Asked = 0;
    {
        Surface s(Counting(bad));
        EXPECT_EQ(s.GetWidth(), 0);
    }
    // The whole of standard output is compared, so a second message would fail the test. Standard
    // error is collected as well, to end its capture, and not judged.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load from RWops\n");
    testing::internal::GetCapturedStderr();
    EXPECT_LT(Asked, (size_t)64 * 1024) << "bytes the decoder asked for";
    // Leaves upper memory freshly set up for whichever test runs next.
    InitUpperMem();
}
