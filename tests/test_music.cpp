// The music player against real folder trees standing in for the memory
// card, and real Ogg and MP3 tracks played through the mixer on SDL's dummy
// audio driver, which plays in real time.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Music.h"
#include "MusicFixture.h"
#include "Platform.h"
#include "Tones.h"
#include "kit/Files.h"

namespace fs = std::filesystem;

// --- helpers ----------------------------------------------------------------

static std::string MakeTempDir()
{
    // mkdtemp writes the chosen name over the six X characters, so the template must be a writable
    // array. The return converts it to a string before the array goes out of scope.
    char name[] = "/tmp/ppmusicXXXXXX";
    if (!mkdtemp(name))
        return "";
    return name;
}

// ASSERT_TRUE leaves only this helper when the write fails. The calling test is marked failed but
// runs on.
static void MakeFile(const std::string &path, const std::string &bytes)
{
    ASSERT_TRUE(WriteFile(path, bytes)) << path;
}

// A line counts only once its newline has been seen: "a\nb" gives just "a", and empty text gives
// an empty list.
static std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0, nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// A line shorter than the prefix compares unequal, so it is not counted and needs no length check.
static int CountPrefix(const std::string &text, const std::string &prefix)
{
    int n = 0;
    for (const std::string &l : Lines(text))
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Matches the whole line, not a prefix, and gives the first position or -1. Since -1 is less than
// any real position, a test comparing two positions must also make sure that the smaller one was
// found.
static int IndexOf(const std::vector<std::string> &lines, const std::string &line)
{
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : (int)(it - lines.begin());
}

// --- the player ---------------------------------------------------------------

class MusicPlayer : public ::testing::Test {
protected:
    // These hold the caller's PP_MUSIC_DIR while the tests overwrite it. HadCard tells an unset
    // variable from an empty one, because the first has to be restored with unsetenv and the
    // second with setenv.
    static std::string SavedCard;
    static int HadCard;

    std::string Root;

    // Runs before the first SetUp of the suite, which is the last moment the caller's own value
    // can still be read.
    static void SetUpTestSuite()
    {
        const char *card = getenv("PP_MUSIC_DIR");
        HadCard = card != NULL;
        SavedCard = card ? card : "";
    }
    static void TearDownTestSuite()
    {
        if (HadCard)
            setenv("PP_MUSIC_DIR", SavedCard.c_str(), 1);
        else
            unsetenv("PP_MUSIC_DIR");
    }
    void SetUp() override
    {
        // The test environment keeps the audio device open, as the game does.
        ASSERT_NE(Mix_QuerySpec(NULL, NULL, NULL), 0);
        Root = MakeTempDir();
        ASSERT_FALSE(Root.empty());
        UseCard(Root);
    }
    void TearDown() override
    {
        // Playback is stopped before the player's state is cleared, and the folder tree goes last,
        // when the player has let go of it. Resetting MusicDirDone keeps one test's finished
        // search from counting as the next one's.
        MusicHalt();
        CleanMusicPlayer();
        MusicDirDone = 0;
        fs::remove_all(Root);
    }

    // A fresh run of the player on another card.
    void UseCard(const std::string &root)
    {
        // The order is the same as in TearDown. The variable changes only after the old state is
        // gone, so the next MusicPlayerCycle starts on the new card with nothing left over.
        MusicHalt();
        CleanMusicPlayer();
        MusicDirDone = 0;
        setenv("PP_MUSIC_DIR", root.c_str(), 1);
    }

    // MusicDirDone alone does not settle it: a folder still open, or one still waiting in DirList,
    // means there are entries left to read.
    static int SearchOver() { return MusicDirDone && !MusicDirFD && DirList.empty(); }

    // The output of all the calls comes back as one text. A test that needs to know what a single
    // call printed must ask for one call at a time.
    std::string Cycle(int calls = 1)
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < calls; i++)
            MusicPlayerCycle();
        return testing::internal::GetCapturedStdout();
    }

    // Calls until the whole card has been read; a card that would need more
    // calls than limit fails the test instead of hanging it.
    std::string Search(int limit = 2000)
    {
        // The loop body runs before the check because a fresh player needs a first call to begin
        // its search. At most limit calls are made, and the check after the loop decides between
        // success and failure.
        testing::internal::CaptureStdout();
        int calls = 0;
        do
            MusicPlayerCycle();
        while (!SearchOver() && ++calls < limit);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(SearchOver()) << "search not finished after " << limit << " calls";
        return out;
    }

    // Calls one at a time until a call prints the given line; returns what
    // that call printed.
    std::string CycleUntil(const std::string &line, int limit = 200)
    {
        // Each call is captured on its own, so the text returned holds that call's lines and no
        // earlier ones. After limit calls the failure is recorded and the caller continues with
        // empty text.
        for (int i = 0; i < limit; i++) {
            std::string out = Cycle();
            if (IndexOf(Lines(out), line) >= 0)
                return out;
        }
        ADD_FAILURE() << "never printed: " << line;
        return "";
    }

    // Keeps the order of MusicList, which is the order of discovery. Tests that cannot foresee
    // that order sort the copy first.
    static std::vector<std::string> Found()
    {
        return std::vector<std::string>(MusicList.begin(), MusicList.end());
    }

    // Tracks end only while the device is really running; a test that quits
    // SDL's audio stops it for every later test.
    static bool DeviceRunning() { return SDL_GetAudioStatus() == SDL_AUDIO_PLAYING; }

    // Waits at most 500 times 10 ms, about five seconds, which is ample for the 0.3 second tones.
    // A result of 0 means the track was still playing.
    static int WaitForMusicEnd()
    {
        for (int i = 0; i < 500 && MusicPlaying(); i++)
            SDL_Delay(10);
        return !MusicPlaying();
    }
};
std::string MusicPlayer::SavedCard;
int MusicPlayer::HadCard;

TEST_F(MusicPlayer, ChoosesTracksByNameFromTheFirstDot)
{
    // The extension is whatever follows the first dot, in any letter case. For "my.song.mp3" that
    // is "song.mp3", which is no known type, so the file is passed over although it ends in .mp3.
    struct { const char *name; bool taken; } cases[] = {
        { "song.MP3", true },     { "song.Ogg", true },    { "tune.ogg", true },
        { "my.song.mp3", false }, { ".mp3", false },       { "song.mp3.txt", false },
        { "songmp3", false },     { "song.oga", false },   { "song.", false },
    };
    // Empty files are enough here, since the name decides what enters the list and the contents
    // matter only to the decoder.
    for (auto &c : cases)
        MakeFile(Root + "/" + c.name, "");
    // A folder named like a track must be searched as a folder and must not appear in the list
    // itself.
    fs::create_directory(Root + "/album.mp3");
    MakeFile(Root + "/album.mp3/inner.ogg", "");
    fs::create_directory(Root + "/.hidden");
    MakeFile(Root + "/.hidden/secret.mp3", "");

    std::vector<std::string> lines = Lines(Search());

    std::vector<std::string> found = Found(), want;
    for (auto &c : cases) {
        std::string path = Root + "/" + c.name;
        EXPECT_EQ(IndexOf(lines, "FILE: " + path) >= 0, c.taken) << c.name;
        if (c.taken)
            want.push_back(path);
    }
    EXPECT_GE(IndexOf(lines, "DIR: " + Root + "/album.mp3"), 0);
    EXPECT_GE(IndexOf(lines, "FILE: " + Root + "/album.mp3/inner.ogg"), 0);
    want.push_back(Root + "/album.mp3/inner.ogg");
    // The order in which readdir returns entries is unspecified, so both sides are sorted before
    // they are compared.
    std::sort(found.begin(), found.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
    // A hidden folder must be neither queued nor opened, so both of its possible log lines are
    // checked.
    EXPECT_EQ(IndexOf(lines, "DIR: " + Root + "/.hidden"), -1);
    EXPECT_EQ(IndexOf(lines, "Open dir: " + Root + "/.hidden"), -1);
}

TEST_F(MusicPlayer, LogsTheSearchOfAFolder)
{
    fs::create_directory(Root + "/sub");
    MakeFile(Root + "/sub/a.ogg", "");
    std::vector<std::string> lines = Lines(Search());

    // The handle's number is the open folder's descriptor.
    int open = -1;
    // The %c catches anything after the number. "7" converts one item and is accepted, while "7x"
    // converts two and is refused, so the descriptor must end the line.
    for (size_t i = 0; i < lines.size(); i++) {
        int fd;
        char tail;
        std::string head = "Open dir: " + Root + "/sub: ";
        if (lines[i].compare(0, head.size(), head) == 0 &&
            sscanf(lines[i].c_str() + head.size(), "%d%c", &fd, &tail) == 1 && fd >= 0)
            open = (int)i;
    }
    int dir = IndexOf(lines, "DIR: " + Root + "/sub");
    int file = IndexOf(lines, "FILE: " + Root + "/sub/a.ogg");
    int closeSub = IndexOf(lines, "Close dir: " + Root + "/sub");
    int closeRoot = IndexOf(lines, "Close dir: " + Root);
    // With dir known to be 0 or more, the rising chain below also proves that the other four lines
    // were printed, as a missing one would be -1. It shows the subfolder being noted while the
    // root is read, and opened only after the root is closed.
    ASSERT_GE(dir, 0);
    EXPECT_LT(dir, closeRoot);
    EXPECT_LT(closeRoot, open);
    EXPECT_LT(open, file);
    EXPECT_LT(file, closeSub);
}

TEST_F(MusicPlayer, ReadsOneEntryPerCallAndStartsTheFirstTrackAtOnce)
{
    fs::create_directory(Root + "/d1");
    fs::create_directory(Root + "/d2");
    MakeFile(Root + "/notes.txt", "");
    MakeFile(Root + "/d1/first.ogg", "");
    MakeFile(Root + "/d2/x.txt", "");

    bool started = false;
    for (int i = 0; i < 200 && !SearchOver(); i++) {
        std::string out = Cycle();
        // Noting an entry or closing a folder uses up a call. Opening is counted separately
        // because it may share a call with one of these.
        EXPECT_LE(CountPrefix(out, "DIR: ") + CountPrefix(out, "FILE: ") +
                  CountPrefix(out, "Close dir: "), 1) << out;
        EXPECT_LE(CountPrefix(out, "Open dir: "), 1) << out;
        if (!started && CountPrefix(out, "FILE: ")) {
            started = true;
            // Both lines must come from the same call, which shows that playback does not wait for
            // the search to end. An empty file will do, because the "Playing: " line is printed
            // before loading is tried.
            std::vector<std::string> l = Lines(out);
            int file = IndexOf(l, "FILE: " + Root + "/d1/first.ogg");
            int play = IndexOf(l, "Playing: " + Root + "/d1/first.ogg");
            EXPECT_GE(file, 0) << out;
            EXPECT_GT(play, file) << out;
        }
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(SearchOver());
}

TEST_F(MusicPlayer, SearchesTheLastFoundFolderFirst)
{
    // Each folder holds a track and a deeper folder with another, so the result shows both which
    // folder goes first and whether its whole subtree is finished before its sibling.
    for (const char *d : { "A", "B" }) {
        fs::create_directories(Root + "/" + d + "/deep");
        MakeFile(Root + "/" + d + "/" + d + ".ogg", "");
        MakeFile(Root + "/" + d + "/deep/" + d + "2.ogg", "");
    }
    // Folder order is whatever readdir gives, not the order of creation.
    std::vector<std::string> order;
    // The test reads the folder itself to learn the order the player will meet. Nothing in it
    // changes in between, so both readings are expected to agree.
    DIR *dir = opendir(Root.c_str());
    ASSERT_TRUE(dir != NULL);
    while (struct dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            order.push_back(e->d_name);
    closedir(dir);
    ASSERT_EQ(order.size(), 2u);
    std::string first = Root + "/" + order[0], second = Root + "/" + order[1];

    std::vector<std::string> lines = Lines(Search());
    int closeSecond = IndexOf(lines, "Close dir: " + second);
    int closeSecondDeep = IndexOf(lines, "Close dir: " + second + "/deep");
    int openFirst = -1;
    // The 12 is the length of "Open dir: " (10) plus ": " (2). The closing ": " keeps the line for
    // the "deep" folder below from matching.
    for (size_t i = 0; i < lines.size() && openFirst < 0; i++)
        if (lines[i].compare(0, first.size() + 12, "Open dir: " + first + ": ") == 0)
            openFirst = (int)i;
    ASSERT_GE(closeSecond, 0);
    ASSERT_GE(closeSecondDeep, 0);
    // Should the first folder never be opened, openFirst stays -1 and these comparisons fail as
    // well.
    EXPECT_LT(closeSecond, openFirst);
    EXPECT_LT(closeSecondDeep, openFirst);

    // Folders are taken last in, first out: the second folder's own track, then the one in its
    // "deep", and only then the first folder's two.
    std::vector<std::string> want = {
        second + "/" + order[1] + ".ogg", second + "/deep/" + order[1] + "2.ogg",
        first + "/" + order[0] + ".ogg", first + "/deep/" + order[0] + "2.ogg",
    };
    EXPECT_EQ(Found(), want);
}

TEST_F(MusicPlayer, JoinsPathsBelowOneThousandCharacters)
{
    // Nested folders bring the directory to 899 characters; a component may
    // be at most 255.
    std::string dir = Root;
    // From an 18 character root, five names of 150 plus their slashes reach 773. That leaves room
    // for 125, and 773 + 1 + 125 = 899. With room for exactly 151, a name of 150 would leave
    // nothing for the next one, so 140 is used instead.
    while (dir.size() < 899) {
        size_t room = 899 - dir.size() - 1;
        size_t n = room <= 150 ? room : (room - 150 < 2 ? 140 : 150);
        dir += "/" + std::string(n, 'd');
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir.size();
    }
    ASSERT_EQ(dir.size(), 899u);
    // The sums count folder and name without the slash that joins them.
    std::string fits = std::string(96, 'a') + ".mp3";      // 899 + 100 = 999
    std::string tooLong = std::string(97, 'b') + ".mp3";   // 899 + 101 = 1000
    MakeFile(dir + "/" + fits, "");
    MakeFile(dir + "/" + tooLong, "");

    std::string out = Search(5000);
    EXPECT_EQ(Found(), std::vector<std::string>{ dir + "/" + fits });
    // The long name must not show up at all, not even in a failed stat, which would point to a
    // path that had been cut off and used anyway.
    EXPECT_EQ(out.find(tooLong), std::string::npos);
    EXPECT_EQ(CountPrefix(out, "Stat failed on: "), 0);
}

TEST_F(MusicPlayer, WithoutACardDoesNothing)
{
    // An empty setting and a folder that does not exist must both end the search at once, without
    // printing, even when the player is called again and again.
    for (std::string card : { std::string(""), Root + "/missing" }) {
        UseCard(card);
        std::string out = Cycle(50);
        EXPECT_EQ(out, "") << "card '" << card << "'";
        EXPECT_TRUE(SearchOver());
        EXPECT_TRUE(CurrentDir == NULL);
        EXPECT_TRUE(MusicList.empty());
        EXPECT_FALSE(MusicPlaying());
    }
}

TEST_F(MusicPlayer, TakesOnlyPlainFiles)
{
    // A FIFO or a device handed to the decoder would block the game for good;
    // the alarm turns such a hang into a failure.
    alarm(60);
    // These entries all have a track's name, but they are a FIFO, a link to a device, a link to a
    // folder and a link to nothing.
    ASSERT_EQ(mkfifo((Root + "/x.mp3").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (Root + "/z.ogg").c_str()), 0);
    ASSERT_EQ(symlink(Root.c_str(), (Root + "/folder.ogg").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (Root + "/gone.mp3").c_str()), 0);
    MakeFile(Root + "/real.ogg", "");
    // A link to a plain file is accepted, so it is the target's type that counts and not the
    // link's.
    ASSERT_EQ(symlink("real.ogg", (Root + "/linked.ogg").c_str()), 0);

    std::vector<std::string> lines = Lines(Search());
    std::vector<std::string> found = Found();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{ Root + "/linked.ogg", Root + "/real.ogg" }));
    EXPECT_GE(IndexOf(lines, "Stat failed on: " + Root + "/gone.mp3"), 0);
    // Without this the pending alarm would go off during a later test and kill the whole test
    // program.
    alarm(0);
}

TEST_F(MusicPlayer, SearchesEachFolderOnceThroughLoopingLinks)
{
    // The links lead back to the root by two routes, to "a" from inside itself, and to "a" under
    // the second name "b".
    fs::create_directory(Root + "/a");
    MakeFile(Root + "/a/t.ogg", "");
    ASSERT_EQ(symlink("..", (Root + "/a/up").c_str()), 0);
    ASSERT_EQ(symlink(".", (Root + "/a/self").c_str()), 0);
    ASSERT_EQ(symlink("a", (Root + "/b").c_str()), 0);
    ASSERT_EQ(symlink(Root.c_str(), (Root + "/a/root").c_str()), 0);

    std::string out = Search(1000);
    // The two are the root and whichever of "a" and "b" is read first. The track's path depends on
    // that too, so only the number of tracks is checked below.
    EXPECT_EQ(CountPrefix(out, "Open dir: "), 2) << out;
    // Links back to a folder already searched are not even queued.
    EXPECT_EQ(CountPrefix(out, "DIR: "), 2) << out;
    EXPECT_EQ(MusicList.size(), 1u) << out;
}

// --- real tracks ------------------------------------------------------------------

class MusicPlayerTracks : public MusicPlayer, public ::testing::WithParamInterface<const char *> {
};

TEST_P(MusicPlayerTracks, PlaysATrackAndPlaysAgainWhenItEnds)
{
    if (!HaveTools({ "sox", "oggenc", "lame" }))
        GTEST_SKIP() << "sox, oggenc or lame missing";
    ASSERT_TRUE(DeviceRunning()) << "the audio device was stopped";
    std::string track = Root + "/" + GetParam();
    ASSERT_TRUE(EncodeTone(track, 0.3));

    // The tone is the only track on the card, so it is started by the call that finds it.
    std::string out = CycleUntil("Playing: " + track);
    EXPECT_EQ(CountPrefix(out, "Loading music failed: "), 0) << out;
    EXPECT_TRUE(Music != NULL);
    EXPECT_TRUE(MusicPlaying());
    // While it plays, nothing else is started.
    out = Cycle(5);
    EXPECT_EQ(CountPrefix(out, "Playing: "), 0) << out;
    EXPECT_TRUE(MusicPlaying());

    // Played once, not looped: it ends, and the next call loads it anew.
    ASSERT_TRUE(WaitForMusicEnd());
    // One call is enough to notice the end and start over. With a single track on the card, the
    // same one has to come round again.
    out = Cycle();
    EXPECT_GE(IndexOf(Lines(out), "Playing: " + track), 0) << out;
    EXPECT_EQ(CountPrefix(out, "Loading music failed: "), 0) << out;
    EXPECT_TRUE(MusicPlaying());
}

// The upper case extension takes the MP3 through both the name check and the choice of decoder.
INSTANTIATE_TEST_SUITE_P(Music, MusicPlayerTracks, ::testing::Values("tone.ogg", "tone.MP3"));

TEST_F(MusicPlayer, StartsAnotherTrackAfterTheMusicStop)
{
    if (!HaveTools({ "sox", "oggenc", "lame" }))
        GTEST_SKIP() << "sox, oggenc or lame missing";
    ASSERT_TRUE(DeviceRunning()) << "the audio device was stopped";
    ASSERT_TRUE(EncodeTone(Root + "/one.ogg", 0.3));
    ASSERT_TRUE(EncodeTone(Root + "/two.mp3", 0.3));
    Search();
    ASSERT_EQ(MusicList.size(), 2u);
    // The search makes its calls without pausing, so the track started along the way is expected
    // to be still playing.
    ASSERT_TRUE(MusicPlaying());

    MusicHalt();
    EXPECT_FALSE(MusicPlaying());
    std::string out = Cycle();
    // Which of the two tracks is picked is left open; only the number of starts is checked.
    EXPECT_EQ(CountPrefix(out, "Playing: "), 1) << out;
    EXPECT_TRUE(MusicPlaying());
}

TEST_F(MusicPlayer, ReportsAnUndecodableTrackOnceUntilTheNextSearch)
{
    std::string noise;
    // A fixed seed gives the same noise on each run with the same C library, so a failure can be
    // repeated.
    srand(7);
    for (int i = 0; i < 4000; i++)
        noise += (char)(rand() >> 7);
    std::string tone = Root + "/tone.mp3";
    // Without the tools only the renamed MP3 case is dropped, and the others still run.
    bool haveMp3 = HaveTools({ "sox", "lame" }) && EncodeTone(tone, 0.3);

    std::vector<std::pair<std::string, std::string>> cases = {
        { "bad.ogg", noise },
        { "bad.mp3", noise },
        { "cut.ogg", std::string("OggS\0\x02", 6) + noise.substr(0, 40) },
        { "empty.ogg", "" },
        { "empty.mp3", "" },
    };
    if (haveMp3) {
        // Real MP3 data under an .ogg name must fail like noise does.
        cases.push_back({ "renamed.ogg", ReadFile(tone).substr(0, 8192) });
    }
    fs::remove(tone);

    for (auto &c : cases) {
        // Each case gets a folder of its own, such as bad.ogg.d/bad.ogg, so the player has no
        // other track to turn to.
        std::string card = Root + "/" + c.first + ".d", track = card + "/" + c.first;
        fs::create_directory(card);
        MakeFile(track, c.second);
        // Each search of the card tries the track once, says why it failed,
        // and then the player rests.
        for (int search = 0; search < 2; search++) {
            // Starting afresh also clears the memory of the failure, which is why the second round
            // must print the same two lines again.
            UseCard(card);
            std::vector<std::string> l = Lines(CycleUntil("Playing: " + track));
            int play = IndexOf(l, "Playing: " + track);
            // Guards the reads of the next line below, which would otherwise run past the end of
            // the list.
            ASSERT_LT(play + 1, (int)l.size()) << c.first;
            const std::string failed = "Loading music failed: ";
            EXPECT_EQ(l[play + 1].compare(0, failed.size(), failed), 0) << l[play + 1];
            // The line must be longer than its prefix, so a failure without a reason does not
            // pass.
            EXPECT_GT(l[play + 1].size(), failed.size()) << c.first;
            EXPECT_TRUE(Music == NULL);
            std::string rest = Cycle(100);
            EXPECT_EQ(CountPrefix(rest, "Playing: ") + CountPrefix(rest, "Loading music failed: "), 0)
                << c.first << "\n" << rest;
            EXPECT_FALSE(MusicPlaying());
        }
    }
}

TEST_F(MusicPlayer, LeavesOutFailedTracksAndPlaysTheOthers)
{
    if (!HaveTools({ "sox", "oggenc" }))
        GTEST_SKIP() << "sox or oggenc missing";
    ASSERT_TRUE(EncodeTone(Root + "/good.ogg", 0.3));
    for (const char *bad : { "a.mp3", "b.ogg", "c.mp3" })
        MakeFile(Root + "/" + bad, "not music");
    Search();
    ASSERT_EQ(MusicList.size(), 4u);

    // Stopping the good track at once makes the player pick again and again.
    std::string out;
    for (int i = 0; i < 200; i++) {
        out += Cycle();
        MusicHalt();
    }
    EXPECT_EQ(CountPrefix(out, "Loading music failed: "), 3) << out;
    for (const char *bad : { "a.mp3", "b.ogg", "c.mp3" })
        EXPECT_EQ(CountPrefix(out, "Playing: " + Root + "/" + bad), 1) << bad;
    EXPECT_EQ(CountPrefix(out, "Playing: " + Root + "/good.ogg"), CountPrefix(out, "Playing: ") - 3);
}

// --- the host's memory card -------------------------------------------------------

class MusicCard : public ::testing::Test {
protected:
    std::string Home;
    // Variables that were set are kept with their values, the others by name in Unset, because
    // setting a variable to "" is not the same as removing it.
    std::vector<std::pair<std::string, std::string>> Saved;
    std::vector<std::string> Unset;

    void SetUp() override
    {
        for (const char *name : { "PP_MUSIC_DIR", "HOME", "XDG_CONFIG_HOME" }) {
            const char *v = getenv(name);
            if (v)
                Saved.push_back({ name, v });
            else
                Unset.push_back(name);
        }
        // Pointing HOME at an empty folder, with XDG_CONFIG_HOME removed, keeps the real user's
        // settings and music out of the results.
        Home = MakeTempDir();
        ASSERT_FALSE(Home.empty());
        setenv("HOME", Home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        fs::remove_all(Home);
        // Leave the cached answer matching the restored environment.
        setenv("PP_MUSIC_DIR", "/", 1);
        // Asking under "/" replaces an answer that may name the folder just deleted. The second
        // call, after the variables are back, then works out the real one.
        PlatformCardRoot();
        for (auto &s : Saved)
            setenv(s.first.c_str(), s.second.c_str(), 1);
        for (auto &u : Unset)
            unsetenv(u.c_str());
        PlatformCardRoot();
    }

    // The answer is worked out once per value of PP_MUSIC_DIR; going through
    // a set value makes it look at the user's folders again.
    static std::string UserCard()
    {
        setenv("PP_MUSIC_DIR", "/", 1);
        PlatformCardRoot();
        unsetenv("PP_MUSIC_DIR");
        const char *root = PlatformCardRoot();
        // A string cannot be built from a null pointer, so having no card is given a printable
        // name the tests can compare.
        return root ? root : "(none)";
    }
};

TEST_F(MusicCard, FollowsPpMusicDir)
{
    // A set value is taken without checking that the folder exists. One trailing slash is dropped,
    // except from "/" itself, and an empty value means no card.
    struct { const char *value; const char *root; } cases[] = {
        { "/no/such/folder", "/no/such/folder" },
        { "/tmp/songs/", "/tmp/songs" },
        { "/", "/" },
        { "", NULL },
    };
    for (auto &c : cases) {
        setenv("PP_MUSIC_DIR", c.value, 1);
        const char *root = PlatformCardRoot();
        if (c.root)
            EXPECT_STREQ(root, c.root) << c.value;
        else
            EXPECT_TRUE(root == NULL) << c.value;
    }
}

TEST_F(MusicCard, FindsTheUserMusicFolder)
{
    fs::create_directories(Home + "/.config");
    fs::create_directories(Home + "/Music");
    fs::create_directories(Home + "/My \"Tunes\"");
    fs::create_directories(Home + "/cfg");
    std::string dirs = Home + "/.config/user-dirs.dirs";
    // With no settings file, or none naming a music folder, ~/Music is the answer. A named folder
    // that is missing gives no card rather than falling back, and so does the home folder itself.
    // The triple backslashes put \" into the file, which must be read back as a plain quote.
    struct { bool write; std::string file, root; } cases[] = {
        { false, "", Home + "/Music" },
        { true, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", Home + "/Music" },
        { true, "# music\nXDG_MUSIC_DIR=\"$HOME/My \\\"Tunes\\\"\"\n", Home + "/My \"Tunes\"" },
        { true, "XDG_MUSIC_DIR=\"$HOME/Missing\"\n", "(none)" },
        { true, "XDG_MUSIC_DIR=\"$HOME/\"\n", "(none)" },
        { true, "XDG_MUSIC_DIR=\"" + Home + "/cfg/\"\n", Home + "/cfg" },
    };
    for (auto &c : cases) {
        // The file from the previous case has to go first, or the case without a file would read
        // it. Removing a file that is not there is no error.
        fs::remove(dirs);
        if (c.write)
            MakeFile(dirs, c.file);
        EXPECT_EQ(UserCard(), c.root) << (c.write ? c.file : "no user-dirs.dirs");
    }

    // XDG_CONFIG_HOME moves the settings file.
    setenv("XDG_CONFIG_HOME", (Home + "/elsewhere").c_str(), 1);
    fs::create_directories(Home + "/elsewhere");
    MakeFile(Home + "/elsewhere/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/cfg\"\n");
    EXPECT_EQ(UserCard(), Home + "/cfg");

    // No settings and no ~/Music: no music.
    unsetenv("XDG_CONFIG_HOME");
    fs::remove(dirs);
    // fs::remove deletes a folder only when it is empty, which Music still is.
    fs::remove(Home + "/Music");
    EXPECT_EQ(UserCard(), "(none)");
}
