// The kit the tests, tools and generators stand on: its pictures decode as
// written, its zips hold what was put in and fail loudly, its processes
// get their arguments, environment and folder, and end when they must.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unzip.h>

#include "ZipFixture.h"
#include "kit/Process.h"

// Puts x in the top byte, y in the middle and both in the lowest, so swapped axes or channels
// change the picture. Pixel (1, 2) gives 37, 118 and 39, that is 0x257627; each mask keeps its
// product inside one byte.
static uint32_t Colours(int x, int y)
{
    return (uint32_t)(x * 37 & 0xFF) << 16 | (uint32_t)(y * 59 & 0xFF) << 8 | (uint32_t)((x ^ y) * 13 & 0xFF);
}

TEST(KitPictures, BmpAndPngDecodeToThePixelsWritten)
{
    // 7 wide: BMP rows need padding; the PNG rows use their left neighbours.
    Picture pic(7, 5, Colours);
    for (const std::string &bytes : { BmpBytes(pic), PngBytes(pic) }) {
        Picture back;
        ASSERT_TRUE(LoadPicture(bytes, &back));
        ASSERT_EQ(back.W, 7);
        ASSERT_EQ(back.H, 5);
        EXPECT_EQ(back.Rgb, pic.Rgb);
    }
    Picture none;
    EXPECT_FALSE(LoadPicture("not a picture", &none));
}

TEST(KitPictures, Rgb565FramesWidenEveryField)
{
    // White, black, full red, then full green with blue 16 of 31. Widening repeats a field's top
    // bits below it: blue 16 becomes 16 << 3 | 16 >> 2 = 132, where a bare shift would give 128
    // and turn white into 248.
    const uint16_t frame[4] = { 0xFFFF, 0x0000, 0xF800, 0x07E0 | 0x0010 };
    Picture pic = PictureFrom565(frame, 2, 2, 2);
    const uint8_t want[12] = { 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 132 };
    EXPECT_EQ(pic.Rgb, std::vector<uint8_t>(want, want + 12));
    // Narrowing must undo the widening exactly: 132 still has 16 in its top five bits. i % 2 and i
    // / 2 walk the frame row by row.
    for (int i = 0; i < 4; i++) {
        const uint8_t *p = pic.At(i % 2, i / 2);
        EXPECT_EQ(Rgb565((uint32_t)p[0] << 16 | p[1] << 8 | p[2]), frame[i]);
    }
}

TEST(KitZips, MembersComeBackAsWrittenAndTheBytesRepeat)
{
    TempFolder tmp;
    std::vector<ZipMember> m = { { "a/stored.txt", "stored bytes", false }, { "deflated.bin", std::string(5000, 'x') },
                                 { "empty", "" } };
    std::string a = MakeZip(tmp.Path("a.zip"), m), b = MakeZip(tmp.Path("b.zip"), m);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    unzFile zip = unzOpen(a.c_str());
    ASSERT_TRUE(zip != NULL);
    for (const ZipMember &want : m) {
        ASSERT_EQ(unzLocateFile(zip, want.name.c_str(), 1), UNZ_OK) << want.name;
        unz_file_info info;
        ASSERT_EQ(unzGetCurrentFileInfo(zip, &info, NULL, 0, NULL, 0, NULL, 0), UNZ_OK);
        EXPECT_EQ(info.compression_method, want.deflated ? (uLong)Z_DEFLATED : 0u) << want.name;
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        // One byte more than the member holds, so a read that returns too much shows, and the
        // empty member still has a buffer to point at.
        std::string got(want.data.size() + 1, '\0');
        int n = unzReadCurrentFile(zip, &got[0], (unsigned)got.size());
        // A failed read returns a negative count, which substr would take as a huge length; it
        // counts as nothing read instead.
        EXPECT_EQ(got.substr(0, n < 0 ? 0 : n), want.data) << want.name;
        // minizip compares the checksum here, once the member has been read to its end, so this
        // close is part of the test.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << want.name;
    }
    unzClose(zip);

    size_t at, packed;
    std::string z = ReadFile(a);
    ASSERT_TRUE(ZipMemberData(z, "a/stored.txt", &at, &packed));
    // A stored member lies in the archive as it is, so the offset and packed size can be checked
    // by cutting the bytes out. The name must match whole: "a/stored" is only the start of one.
    EXPECT_EQ(z.substr(at, packed), "stored bytes");
    EXPECT_FALSE(ZipMemberData(z, "a/stored", &at, &packed));
}

TEST(KitZips, AFailureSaysWhichStepAndLeavesNothing)
{
    TempFolder tmp;
    std::string why;
    EXPECT_FALSE(WriteZip(tmp.Dir + "/no/such/folder.zip", { { "m", "x" } }, &why));
    EXPECT_EQ(why, "cannot create " + tmp.Dir + "/no/such/folder.zip");
    // A deflate level out of range stops the member.
    std::string path = tmp.Path("bad.zip");
    // The first member is already written when the second fails, so the half-made archive has to
    // be deleted again.
    EXPECT_FALSE(WriteZip(path, { { "good", "x" }, { "bad", "y", true, 42 } }, &why));
    EXPECT_EQ(why, "cannot write member bad to " + path);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // A full disk fails the archive, and what is not a file of its own stays.
    struct stat st;
    // Writes to this device fail as on a full disk; systems without it skip the step. Run as root,
    // a cleanup that deleted whatever path it was given would remove the device node itself.
    if (stat("/dev/full", &st) == 0) {
        EXPECT_FALSE(WriteZip("/dev/full", { { "m", std::string(100000, 'x') } }, &why));
        EXPECT_EQ(stat("/dev/full", &st), 0);
    }
}

TEST(KitProcesses, ArgumentsEnvironmentFolderAndStatus)
{
    TempFolder tmp;
    Command c;
    // After -c the shell takes the word behind the script as $0, so the second "sh" fills that
    // place and "one arg" is $1. Its space shows that arguments are not split again.
    c.argv = { "sh", "-c", "echo \"$1 $KIT_TEST $(pwd)\"; echo err >&2; exit 3", "sh", "one arg" };
    c.env = { "KIT_TEST=set", "HOME=" };
    c.dir = tmp.Dir;
    Process p = RunCommand(c);
    // The temporary folder may be reached through a symbolic link while the shell prints the
    // resolved path, so the expected text is resolved too.
    char real[4096];
    ASSERT_TRUE(realpath(tmp.Dir.c_str(), real));
    EXPECT_EQ(p.out, "one arg set " + std::string(real) + "\n");
    EXPECT_EQ(p.ExitCode(), 3);
    c.errToo = true;
    EXPECT_EQ(RunCommand(c).out, "one arg set " + std::string(real) + "\nerr\n");

    Process missing = RunCommand({ { tmp.Dir + "/no-such-program" } });
    EXPECT_EQ(missing.ExitCode(), 127);
    EXPECT_EQ(missing.out, "cannot run " + tmp.Dir + "/no-such-program\n");
    Command away = { { "true" }, {}, tmp.Dir + "/gone" };
    EXPECT_EQ(RunCommand(away).ExitCode(), 127);
}

TEST(KitProcesses, DeadlinesKillAndSignalsArrive)
{
    Process slow = RunCommand({ { "sleep", "30" } }, 200);
    EXPECT_TRUE(slow.timedOut);
    // A process ended by a signal has no exit code and reports -1; the raw status tells how it
    // ended.
    EXPECT_EQ(slow.ExitCode(), -1);
    EXPECT_TRUE(WIFSIGNALED(slow.status));

    Process p;
    // exec puts sleep in the shell's place, so the signal reaches the process being waited for and
    // no child outlives it.
    ASSERT_TRUE(p.Start({ { "sh", "-c", "echo ready; exec sleep 30" } }));
    ASSERT_TRUE(p.ReadUntil("ready\n", 10000)) << p.out;
    // Running out of time here only returns false. The process must live on, or SIGTERM below
    // would not be what ends it.
    EXPECT_FALSE(p.ReadUntil("never", 100));
    p.Signal(SIGTERM);
    p.Wait(10000);
    EXPECT_FALSE(p.timedOut);
    ASSERT_TRUE(WIFSIGNALED(p.status));
    EXPECT_EQ(WTERMSIG(p.status), SIGTERM);
}

// More output than a pipe holds, from more commands than run at once, and
// from forks: each output stays whole and with its own process.
TEST(KitProcesses, ManyAtOnceWithLongOutputs)
{
    std::vector<Command> cmds;
    // Sizes and exit codes differ by one from command to command, so a result filed under the
    // wrong index shows even if the commands finish out of order.
    for (int i = 0; i < 7; i++)
        cmds.push_back({ { "sh", "-c", "head -c " + std::to_string(100000 + i) + " /dev/zero; exit " + std::to_string(i) } });
    std::vector<Process> r = RunCommands(cmds, 3, 60000);
    ASSERT_EQ(r.size(), 7u);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(r[i].out.size(), 100000u + i);
        EXPECT_EQ(r[i].ExitCode(), i);
    }

    std::vector<Process> forks(4);
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(forks[i].Fork([i](int fd) {
            // The function's return value becomes the child's exit code: 10 + i after a full
            // write, 1 after a short one.
            std::string s(70000, (char)('a' + i));
            return write(fd, s.data(), s.size()) == (ssize_t)s.size() ? 10 + i : 1;
        }));
    // All pipes are drained before any Wait: a child blocked on a full pipe cannot exit, so
    // waiting first would stall until the deadline.
    ASSERT_TRUE(ReadAll(forks, 60000));
    for (int i = 0; i < 4; i++) {
        forks[i].Wait(10000);
        EXPECT_EQ(forks[i].out, std::string(70000, (char)('a' + i)));
        EXPECT_EQ(forks[i].ExitCode(), 10 + i);
    }
}
