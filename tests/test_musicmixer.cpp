// Music as a player hears it: the real game binary plays a card of tracks
// through the mixer on SDL's disk audio driver, which writes every sample it
// was given to a file. What lies in that file is measured: a 440 Hz tone
// must come out at 440 Hz, last as long as it was encoded, at the game's
// music volume, whatever the track's rate, channels, bit rate mode and tags.
// SDL may hand the device another format than the mixer's own (the SDL 1.2
// layer over SDL 2 opens it at 44.1 kHz stereo), so that format is measured
// first, with a track the music stream passes through unchanged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>

#include "MusicFixture.h"
#include "ZipFixture.h"
#include "kit/Process.h"

namespace {

// A data folder for the game without its sound effects, so that nothing
// but the music reaches the disk.
std::string DataWithoutSounds(const TempFolder &tmp)
{
    std::string dir = tmp.Path("data/x");
    dir.resize(dir.size() - 2);
    for (const char *d : { "gfx", "packs" })
        EXPECT_EQ(symlink((std::string(PP_GAME_DIR) + "/" + d).c_str(), (dir + "/" + d).c_str()), 0);
    return dir;
}

size_t Count(const std::string &text, const std::string &bit)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(bit, at)) != std::string::npos; at++)
        n++;
    return n;
}

struct TPlayed {
    std::string out;             // what the game printed
    int status = -1;
    std::vector<int16_t> audio;  // what the device was given, interleaved
};

// Runs the game on card until done(output) holds (at most 60 s), acting on
// each new piece of output with step, then ends it with SIGTERM.
TPlayed PlayCard(const TempFolder &tmp, const std::string &card, std::function<bool(const std::string &)> done,
                 std::function<void(const std::string &)> step = nullptr)
{
    TPlayed r;
    std::string raw = tmp.Path("played.raw");
    Command c;
    c.argv = { PP_GAME_DIR "/particlepilgrim" };
    // The driver waits 5 ms a buffer instead of the buffer's length: the
    // music runs a few times faster than the game's frames, which changes
    // nothing that is measured.
    c.env = { "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=5",
              "PP_MUSIC_DIR=" + card };
    c.dir = DataWithoutSounds(tmp);
    c.errToo = true;
    Process game;
    if (!game.Start(c)) {
        ADD_FAILURE() << "the game did not start";
        return r;
    }
    time_t start = time(NULL);
    while (!done(game.out) && game.fd >= 0 && time(NULL) - start < 60) {
        game.ReadUntil("\n(never printed)", 50);
        if (step)
            step(game.out);
    }
    game.Signal(SIGTERM);
    r.status = game.Wait(30000);
    r.out = game.out;
    std::string bytes = ReadFile(raw);
    r.audio.resize(bytes.size() / 2);
    memcpy(r.audio.data(), bytes.data(), r.audio.size() * 2);
    return r;
}

// The format the disk driver writes for the game's 22,050 Hz mono.
struct TDevice {
    int rate = 0, channels = 0;
};

const TDevice &DiskDevice()
{
    static TDevice dev;
    if (dev.rate)
        return dev;
    TempFolder tmp;
    Tone ref;
    ref.hz = 630;
    std::string why;
    if (!MakeTrack(tmp.Path("card/ref.ogg"), ref, &why)) {
        ADD_FAILURE() << why;
        return dev;
    }
    TPlayed p = PlayCard(tmp, tmp.Dir + "/card", [](const std::string &out) { return Count(out, "Playing: ") >= 2; });
    // Mono spread over two channels leaves both the same.
    dev.channels = 2;
    for (size_t i = 0; i + 1 < p.audio.size() && dev.channels == 2; i += 2)
        if (p.audio[i] != p.audio[i + 1])
            dev.channels = 1;
    std::vector<int16_t> left;
    for (size_t i = 0; i < p.audio.size(); i += dev.channels)
        left.push_back(p.audio[i]);
    std::vector<TSound> s = Sounds(left.data(), left.size(), 1);   // hz in cycles a sample
    if (s.empty() || s[0].hz <= 0) {
        ADD_FAILURE() << "the reference track was not heard\n" << p.out;
        return dev;
    }
    // The nearest of the rates a device runs at.
    double rate = ref.hz / s[0].hz;
    dev.rate = 8000;
    for (int r : { 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 192000 })
        if (fabs(r - rate) < fabs(dev.rate - rate))
            dev.rate = r;
    printf("The disk driver writes %d Hz, %d channel(s) (measured %.1f Hz)\n", dev.rate, dev.channels, rate);
    return dev;
}

// What the device was given, as one channel at the device's rate.
std::vector<int16_t> Heard(const TPlayed &p)
{
    std::vector<int16_t> one;
    int channels = DiskDevice().channels;
    for (size_t i = 0; channels > 0 && i < p.audio.size(); i += channels)
        one.push_back(p.audio[i]);
    return one;
}

void ExpectCleanEnd(const TPlayed &p)
{
    ASSERT_TRUE(WIFEXITED(p.status)) << "the game did not end on SIGTERM\n" << p.out;
    EXPECT_EQ(WEXITSTATUS(p.status), 0) << p.out;
}

// The tone of a track at the game's music volume: half of full scale, at 64
// of 128.
const double ToneRms = 16384 / sqrt(2.0) * 64 / 128;

struct TTrackCase {
    std::string name;   // also the file name on the card
    Tone tone;
};

std::vector<TTrackCase> TrackCases()
{
    std::vector<TTrackCase> cases;
    auto add = [&](const std::string &name, int rate, int channels, std::vector<std::string> lame) {
        TTrackCase c;
        c.name = name;
        c.tone.rate = rate;
        c.tone.channels = channels;
        c.tone.lame = lame;
        cases.push_back(c);
    };
    const char *mode[2] = { "mono", "stereo" };
    for (int rate : { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000 })
        for (int ch = 1; ch <= 2; ch++) {
            std::string base = std::to_string(rate) + "_" + mode[ch - 1];
            add(base + "_cbr.mp3", rate, ch, { "-b", "64" });
            add(base + "_vbr.mp3", rate, ch, { "-V", "4" });
        }
    // Tags the encoder writes before the first frame, one of them padded far
    // past its text.
    add("44100_stereo_cbr_tag.mp3", 44100, 2, { "-b", "128", "--add-id3v2", "--tt", "A title", "--ta", "Someone" });
    add("22050_mono_cbr_tag.mp3", 22050, 1, { "-b", "32", "--add-id3v2", "--tt", "A title" });
    add("44100_stereo_vbr_padded.mp3", 44100, 2, { "-V", "2", "--add-id3v2", "--pad-id3v2-size", "1000000" });
    add("8000_mono_vbr_padded.mp3", 8000, 1, { "-V", "6", "--add-id3v2", "--pad-id3v2-size", "300000" });
    for (int rate : { 22050, 44100, 48000 })
        for (int ch = 1; ch <= 2; ch++)
            add(std::to_string(rate) + "_" + mode[ch - 1] + ".ogg", rate, ch, {});
    return cases;
}

void PrintTo(const TTrackCase &c, std::ostream *os)
{
    *os << c.name;
}

class MixerTrack : public ::testing::TestWithParam<TTrackCase> {
};

}  // namespace

TEST_P(MixerTrack, PlaysAtItsPitchForItsLengthAtTheMusicVolume)
{
    if (!HaveTools({ "sox", "lame", "oggenc" }))
        GTEST_SKIP() << "sox, lame or oggenc missing";
    const TTrackCase &c = GetParam();
    TempFolder tmp;
    std::string card = tmp.Path("card/" + c.name), why;
    ASSERT_TRUE(MakeTrack(card, c.tone, &why)) << why;
    card = tmp.Dir + "/card";

    // The only track plays again when it has ended.
    TPlayed p = PlayCard(tmp, card, [](const std::string &out) { return Count(out, "Playing: ") >= 2; });
    ExpectCleanEnd(p);
    ASSERT_GE(Count(p.out, "Playing: "), 2u) << p.out;
    EXPECT_EQ(Count(p.out, "Loading music failed"), 0u) << p.out;

    int rate = DiskDevice().rate;
    ASSERT_GT(rate, 0);
    std::vector<int16_t> heard = Heard(p);
    std::vector<TSound> s = Sounds(heard.data(), heard.size(), rate);
    ASSERT_GE(s.size(), 1u) << "nothing was heard";
    EXPECT_NEAR(s[0].hz, c.tone.hz, c.tone.hz * 0.02);
    // The threshold cuts into the fades at both ends.
    EXPECT_NEAR((double)s[0].length / rate, c.tone.seconds - 0.015, c.tone.seconds * 0.03 + 0.01);
    EXPECT_NEAR(s[0].rms, ToneRms, ToneRms * 0.1);
    // Once through, then the silence the track ends with.
    if (s.size() > 1)
        EXPECT_GE(s[1].start - s[0].start, (c.tone.seconds + c.tone.pad - 0.03) * rate);
}

INSTANTIATE_TEST_SUITE_P(Music, MixerTrack, ::testing::ValuesIn(TrackCases()),
                         [](const ::testing::TestParamInfo<TTrackCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (ch == '.')
                                     ch = '_';
                             return n;
                         });

// A card of a stranger's files beside a good track: each bad file is tried
// once and says why it failed, the good ones play at their pitch, and the
// game ends when asked, also after a track turned into a FIFO after the
// search had found it.
TEST(MixerCard, BadFilesCostOneLineEachAndTheGameCarriesOn)
{
    if (!HaveTools({ "sox", "lame", "oggenc" }))
        GTEST_SKIP() << "sox, lame or oggenc missing";
    TempFolder tmp;
    std::string card = tmp.Path("card/x"), why;
    card.resize(card.size() - 2);
    Tone good, hidden;
    good.seconds = 1;
    hidden.rate = 8000;
    hidden.hz = 660;
    std::string goodOgg = card + "/good.ogg", ogg = tmp.Path("t.ogg"), mp3 = tmp.Path("t.mp3"), m8 = tmp.Path("m8.mp3");
    ASSERT_TRUE(MakeTrack(goodOgg, good, &why)) << why;
    ASSERT_TRUE(MakeTrack(ogg, Tone(), &why)) << why;
    ASSERT_TRUE(MakeTrack(mp3, Tone(), &why)) << why;
    ASSERT_TRUE(MakeTrack(m8, hidden, &why)) << why;

    const struct { const char *name; std::string bytes, line; } bad[] = {
        { "rate.ogg", OggLie(ReadFile(ogg), 0, 1, 1000000000),
          "sample rate 1000000000 Hz is out of range (8000 to 192000 Hz)" },
        { "wide.ogg", OggLie(ReadFile(ogg), 0, 64, 22050), "64 channels are out of range (1 to 8)" },
        { "noise.mp3", RandomBytes(50000, 9), "no MP3 frames found" },
        { "noise.ogg", RandomBytes(50000, 10), "not an Ogg Vorbis stream" },
        { "cut.mp3", ReadFile(mp3).substr(0, 200), "no MP3 frames found" },
        { "cut.ogg", ReadFile(ogg).substr(0, 2000), "not an Ogg Vorbis stream" },
    };
    for (auto &b : bad)
        ASSERT_TRUE(WriteFile(card + "/" + b.name, b.bytes));
    // The hidden 660 Hz frames must never be heard.
    ASSERT_TRUE(WriteFile(card + "/tagged.mp3", Id3v2Tag(ReadFile(m8), 64) + ReadFile(mp3)));
    // Searched last, as a plain file; a FIFO by the time it is picked.
    std::string swap = tmp.Path("card/later/swap.mp3");
    ASSERT_TRUE(WriteFile(swap, ReadFile(mp3)));

    bool swapped = false;
    auto done = [&](const std::string &out) {
        return Count(out, "Loading music failed: not a regular file") > 0 &&
               Count(out, "Loading music failed: ") >= sizeof(bad) / sizeof(bad[0]) + 1 &&
               Count(out, "Playing: " + goodOgg) > 0 && Count(out, "Playing: " + card + "/tagged.mp3") > 0;
    };
    TPlayed p = PlayCard(tmp, card, done, [&](const std::string &out) {
        if (!swapped && out.find("FILE: " + swap + "\n") != std::string::npos) {
            unlink(swap.c_str());
            swapped = mkfifo(swap.c_str(), 0644) == 0;
        }
    });
    ExpectCleanEnd(p);
    ASSERT_TRUE(swapped) << p.out;
    EXPECT_TRUE(done(p.out)) << p.out;
    for (auto &b : bad) {
        std::string line = "Playing: " + card + "/" + b.name + "\nLoading music failed: " + b.line + "\n";
        EXPECT_EQ(Count(p.out, line), 1u) << b.name << "\n" << p.out;
        EXPECT_EQ(Count(p.out, "Playing: " + card + "/" + b.name + "\n"), 1u) << b.name;
    }
    EXPECT_EQ(Count(p.out, "Playing: " + swap + "\nLoading music failed: not a regular file\n"), 1u) << p.out;

    // The last sound may have been cut short by the end.
    int rate = DiskDevice().rate;
    ASSERT_GT(rate, 0);
    std::vector<int16_t> heard = Heard(p);
    std::vector<TSound> s = Sounds(heard.data(), heard.size(), rate);
    ASSERT_GE(s.size(), 2u);
    for (size_t i = 0; i + 1 < s.size(); i++)
        EXPECT_NEAR(s[i].hz, 440, 440 * 0.02) << "sound " << i << " of " << s.size();
}
