// The music stream's decoders on real tracks made at test time, and on what
// a stranger's files do to them: headers that lie (their page checksums
// fixed, so the lie gets past the container), tags that hide frames, random
// bytes, files cut short, and things that are not files at all. Every
// track either plays at the right pitch for as long as it lasts, or is
// refused with a reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "MusicFixture.h"
#include "ZipFixture.h"

namespace {

// Tracks every test here shares, made once.
class MusicStreamTest : public ::testing::Test {
protected:
    static TempFolder *Tmp;
    static std::string Ogg22, Ogg44, Ogg48, Mp3s44, Mp3m8, Mp3m22;

    static std::string Make(const char *name, int rate, int channels, double hz)
    {
        Tone t;
        t.rate = rate;
        t.channels = channels;
        t.hz = hz;
        std::string path = Tmp->Path(name), why;
        EXPECT_TRUE(MakeTrack(path, t, &why)) << why;
        return ReadFile(path);
    }
    static void SetUpTestSuite()
    {
        Tmp = new TempFolder;
        if (!HaveTools({ "sox", "lame", "oggenc" }))
            return;
        Ogg22 = Make("m22.ogg", 22050, 1, 440);
        Ogg44 = Make("s44.ogg", 44100, 2, 440);
        Ogg48 = Make("s48.ogg", 48000, 2, 660);
        Mp3s44 = Make("s44.mp3", 44100, 2, 440);
        Mp3m8 = Make("m8.mp3", 8000, 1, 660);
        Mp3m22 = Make("m22.mp3", 22050, 1, 440);
    }
    static void TearDownTestSuite()
    {
        delete Tmp;
        Tmp = NULL;
    }
    void SetUp() override
    {
        if (!HaveTools({ "sox", "lame", "oggenc" }))
            GTEST_SKIP() << "sox, lame or oggenc missing";
    }

    static std::vector<int16_t> Decode(const std::string &name, const std::string &bytes, std::string *error)
    {
        std::string path = Tmp->Path("case/" + name);
        WriteFile(path, bytes);
        std::vector<int16_t> s = DecodeTrack(path, error);
        remove(path.c_str());
        return s;
    }
};
TempFolder *MusicStreamTest::Tmp;
std::string MusicStreamTest::Ogg22, MusicStreamTest::Ogg44, MusicStreamTest::Ogg48, MusicStreamTest::Mp3s44,
    MusicStreamTest::Mp3m8, MusicStreamTest::Mp3m22;

// One tone as it should come out: its pitch and length.
struct TWant {
    double hz, seconds;   // seconds < 0: any length
};

void ExpectSounds(const std::vector<int16_t> &s, const std::vector<TWant> &want, const std::string &what)
{
    std::vector<TSound> got = Sounds(s);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.02) << what << ", sound " << i;
        // The threshold cuts into the fades at both ends.
        if (want[i].seconds >= 0)
            EXPECT_NEAR(got[i].length / 22050.0, want[i].seconds - 0.015, want[i].seconds * 0.03 + 0.01)
            << what << ", sound " << i;
    }
}

const std::string &Cut(const std::string &bytes, double share)
{
    static std::string s;
    s = bytes.substr(0, (size_t)(bytes.size() * share));
    return s;
}

// Bytes of every page body after the headers inverted here and there, the
// checksums made right again: damage only the decoder can find.
std::string DamageOggAudio(std::string ogg)
{
    std::vector<size_t> pages = OggPages(ogg);
    for (size_t i = 3; i < pages.size(); i++)
        for (size_t at = pages[i] + 27 + (uint8_t)ogg[pages[i] + 26] + 5; at < ogg.size() &&
             (i + 1 == pages.size() || at < pages[i + 1]); at += 97)
            ogg[at] = (char)~ogg[at];
    OggFixChecksums(ogg);
    return ogg;
}

}  // namespace

TEST_F(MusicStreamTest, HostileFilesAreRefusedWithAReasonOrPlayWhatIsThere)
{
    const char *const Any = "";   // refused for whatever reason the library gives, or played
    struct Row {
        const char *what, *name;
        std::function<std::string()> bytes;
        const char *error;          // the reason, Any, or NULL: it plays as want says
        std::vector<TWant> want;
    };
    const Row rows[] = {
        { "an Ogg header claiming 1,000,000,000 Hz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 1000000000); },
          "sample rate 1000000000 Hz is out of range (8000 to 192000 Hz)" },
        { "an Ogg header claiming 7,999 Hz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 7999); },
          "sample rate 7999 Hz is out of range (8000 to 192000 Hz)" },
        { "an Ogg header claiming 192,001 Hz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 192001); },
          "sample rate 192001 Hz is out of range (8000 to 192000 Hz)" },
        { "an Ogg header claiming 4,294,967,295 Hz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 0xFFFFFFFFu); },
          "sample rate 4294967295 Hz is out of range (8000 to 192000 Hz)" },
        { "an Ogg header claiming 0 Hz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 0); }, "damaged Ogg Vorbis headers" },
        { "a mono Ogg header claiming 9 channels", "a.ogg", [] { return OggLie(Ogg22, 0, 9, 22050); },
          "9 channels are out of range (1 to 8)" },
        { "a mono Ogg header claiming 255 channels", "a.ogg", [] { return OggLie(Ogg22, 0, 255, 22050); },
          "255 channels are out of range (1 to 8)" },
        { "an Ogg header claiming 0 channels", "a.ogg", [] { return OggLie(Ogg44, 0, 0, 44100); },
          "damaged Ogg Vorbis headers" },
        // A stereo setup header does not fit eight channels; a mono one fits any.
        { "a stereo stream claiming 8 channels", "a.ogg", [] { return OggLie(Ogg44, 0, 8, 44100); },
          "damaged Ogg Vorbis headers" },
        { "a mono stream claiming 2 channels", "a.ogg", [] { return OggLie(Ogg22, 0, 2, 22050); }, Any },
        // A true rate, just not the stream's: the tone comes out lower and longer.
        { "a 44.1 kHz stream claiming 8 kHz", "a.ogg", [] { return OggLie(Ogg44, 0, 2, 8000); }, NULL,
          { { 440 * 8000 / 44100.0, 0.5 * 44100 / 8000 } } },
        { "a chained stream whose second link claims 1,000,000,000 Hz", "a.ogg",
          [] { return OggLie(Ogg22 + Ogg48, 1, 2, 1000000000); }, NULL, { { 440, 0.5 } } },
        { "audio packets damaged under good checksums", "a.ogg", [] { return DamageOggAudio(Ogg44); }, Any },
        { "random bytes named .ogg", "a.ogg", [] { return RandomBytes(20000, 1); }, "not an Ogg Vorbis stream" },
        { "an MP3 named .ogg", "a.ogg", [] { return Mp3s44; }, "not an Ogg Vorbis stream" },
        { "an Ogg file cut inside its headers", "a.ogg", [] { return Ogg44.substr(0, 300); },
          "not an Ogg Vorbis stream" },
        { "an Ogg file cut before its first whole audio page", "a.ogg", [] { return Cut(Ogg44, 0.6); },
          "no sound in the track" },
        { "an Ogg file cut inside its last page", "a.ogg", [] { return Ogg44.substr(0, OggPages(Ogg44).back() + 100); },
          NULL, { { 440, -1 } } },
        { "an empty .ogg", "a.ogg", [] { return std::string(); }, "not an Ogg Vorbis stream" },

        // The tag's declared size covers 8 kHz frames of another tone; only
        // what follows the tag is the track.
        { "an ID3v2 tag hiding 8 kHz frames", "a.mp3", [] { return Id3v2Tag(Mp3m8, 0) + Mp3s44; }, NULL,
          { { 440, 0.5 } } },
        { "an ID3v2 tag with 1 MiB of padding", "a.mp3", [] { return Id3v2Tag("", 1 << 20) + Mp3m22; }, NULL,
          { { 440, 0.5 } } },
        // Skipped unread, not allocated: the fuzz seed huge-tag.mp3 holds
        // the allocation to the fuzzers' limit.
        { "an ID3v2 tag declaring 256 MiB", "a.mp3",
          [] { return std::string("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + Mp3m22; }, "no MP3 frames found" },
        { "random bytes named .mp3", "a.mp3", [] { return RandomBytes(20000, 2); }, "no MP3 frames found" },
        { "an ID3v2 tag and nothing after it", "a.mp3", [] { return Id3v2Tag(Mp3m8, 100); }, "no MP3 frames found" },
        { "an MP3 cut after 100 bytes", "a.mp3", [] { return Mp3s44.substr(0, 100); }, "no MP3 frames found" },
        { "an MP3 cut short", "a.mp3", [] { return Cut(Mp3s44, 0.5); }, NULL, { { 440, -1 } } },
        // Damage the library gives up on ends the track there.
        { "MP3 frames with random bytes between them", "a.mp3",
          [] { return Mp3m22.substr(0, 2000) + RandomBytes(3000, 3) + Mp3m22.substr(2000); }, NULL,
          { { 440, -1 } } },
        { "an empty .mp3", "a.mp3", [] { return std::string(); }, "no MP3 frames found" },
    };
    for (const Row &r : rows) {
        std::string error;
        std::vector<int16_t> s = Decode(r.name, r.bytes(), &error);
        if (!r.error) {
            EXPECT_EQ(error, "") << r.what;
            ExpectSounds(s, r.want, r.what);
        } else if (*r.error) {
            EXPECT_TRUE(s.empty()) << r.what;
            EXPECT_EQ(error, r.error) << r.what;
        } else if (s.empty()) {
            EXPECT_NE(error, "") << r.what << ": refused without a reason";
        }
    }
}

TEST_F(MusicStreamTest, OpensOnlyWhatIsAPlainFileWhenItIsOpened)
{
    // Each of these would block a reader, or never end; the alarm turns a
    // hang into a failure.
    alarm(30);
    std::string fifo = Tmp->Path("odd/pipe.mp3"), zero = Tmp->Path("odd/zero.ogg"), dir = Tmp->Path("odd/dir.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const struct { std::string path, error; } cases[] = {
        { fifo, "not a regular file" },
        { zero, "not a regular file" },
        { dir, "not a regular file" },
        { Tmp->Path("odd/missing.mp3"), "No such file or directory" },
    };
    for (auto &c : cases) {
        std::string error;
        EXPECT_TRUE(DecodeTrack(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    alarm(0);
}

TEST_F(MusicStreamTest, PlaysEachLinkOfAChainedOggAtItsOwnRate)
{
    // 22.05 kHz mono at 440 Hz, then 48 kHz stereo at 660 Hz, then the first again.
    std::string error;
    ExpectSounds(Decode("chain.ogg", Ogg22 + Ogg48 + Ogg22, &error), { { 440, 0.5 }, { 660, 0.5 }, { 440, 0.5 } },
                 "chained Ogg");
    EXPECT_EQ(error, "");
}

TEST_F(MusicStreamTest, FollowsAnMp3ThatChangesFormatHalfway)
{
    // 22.05 kHz mono, then 44.1 kHz stereo, then 8 kHz mono.
    std::string error;
    ExpectSounds(Decode("change.mp3", Mp3m22 + Mp3s44 + Mp3m8, &error), { { 440, 0.5 }, { 440, 0.5 }, { 660, 0.5 } },
                 "MP3 changing format");
    EXPECT_EQ(error, "");
}

TEST_F(MusicStreamTest, ResamplesAndDownmixesOggAtAnyRateAndChannelCount)
{
    const struct { int rate, channels; } cases[] = {
        { 8000, 1 }, { 11025, 2 }, { 32000, 6 }, { 96000, 2 }, { 192000, 8 },
    };
    for (auto &c : cases) {
        std::string what = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels";
        std::string bytes = Make("any.ogg", c.rate, c.channels, 440);
        std::string error;
        std::vector<int16_t> s = Decode("any.ogg", bytes, &error);
        EXPECT_EQ(error, "") << what;
        ExpectSounds(s, { { 440, 0.5 } }, what);
        // The same level in every channel comes out at that level: half of full scale.
        std::vector<TSound> got = Sounds(s);
        if (!got.empty())
            EXPECT_NEAR(got[0].rms, 16384 / sqrt(2.0), 16384 * 0.05) << what;
    }
}

TEST_F(MusicStreamTest, LeavesOutWhatTheMixerRateCannotCarry)
{
    // A 15 kHz tone at 48 kHz lies above the mixer's 11,025 Hz limit: it must
    // not fold back into the audible range as a tone of 7 kHz.
    std::string bytes = Make("high.ogg", 48000, 1, 15000);
    std::string error;
    std::vector<int16_t> s = Decode("high.ogg", bytes, &error);
    ASSERT_EQ(error, "");
    double sum = 0;
    for (int16_t v : s)
        sum += (double)v * v;
    EXPECT_LT(sqrt(sum / s.size()), 16384 * 0.02) << "what is left of the tone";
}

TEST_F(MusicStreamTest, EveryRateComesOutAsACleanTone)
{
    // The stray is measured over the middle of the tone; the bound for Ogg
    // Vorbis leaves room for its own coding noise at the encoder's default
    // quality.
    const struct { const char *name; int rate; double bound; } cases[] = {
        { "t.mp3", 8000, -45 },  { "t.mp3", 11025, -45 }, { "t.mp3", 16000, -45 }, { "t.mp3", 24000, -45 },
        { "t.mp3", 32000, -45 }, { "t.mp3", 44100, -45 }, { "t.mp3", 48000, -45 }, { "t.ogg", 8000, -30 },
        { "t.ogg", 32000, -30 }, { "t.ogg", 96000, -30 },
    };
    for (auto &c : cases) {
        std::string what = std::string(c.name) + " at " + std::to_string(c.rate) + " Hz";
        std::string bytes = Make(c.name, c.rate, 2, 440), error;
        std::vector<int16_t> s = Decode(c.name, bytes, &error);
        ASSERT_GT(s.size(), 9000u) << what << ": " << error;
        EXPECT_LT(StrayDb(s.data() + 2000, 7000, 440, 22050), c.bound) << what;
    }
}
