// The Debian package: made with cpack from the build's own install rules,
// unpacked as dpkg unpacks it, and the game run from the unpacked tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameRun.h"
#include "ZipFixture.h"

// Asks dpkg-deb for one control field. The exit code is not looked at, so a field that prints
// nothing comes back as an empty string, which the callers' checks then catch.
static std::string Field(const std::string &deb, const char *name)
{
    Command c;
    c.argv = { "dpkg-deb", "--field", deb, name };
    std::string v = RunCommand(c, 30000).out;
    // Drops only the newline that ends the output ("games\n" becomes "games"), so line breaks
    // inside a long field stay. Without the empty check, size() - 1 would wrap around.
    return v.empty() ? v : v.substr(0, v.size() - 1);
}

TEST(Package, TheDebianPackageHoldsTheGameWithItsDependenciesAndRuns)
{
    if (access("/usr/bin/cpack", X_OK) != 0 || access("/usr/bin/dpkg-deb", X_OK) != 0)
        GTEST_SKIP() << "no cpack or dpkg-deb";
    TempFolder tmp;
    Command pack;
    // -B puts the package in the temporary folder, so the search below meets only what this run
    // made.
    pack.argv = { "cpack", "-G", "DEB", "--config", PP_BUILD_DIR "/CPackConfig.cmake", "-B", tmp.Dir };
    pack.dir = PP_BUILD_DIR;
    pack.errToo = true;
    Process made = RunCommand(pack, 240000);
    ASSERT_EQ(made.ExitCode(), 0) << made.out;
    // The search does not descend into subfolders; it stays empty if cpack left no package at the
    // top.
    std::string deb;
    for (const auto &e : std::filesystem::directory_iterator(tmp.Dir))
        if (e.path().extension() == ".deb")
            deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << made.out;

    EXPECT_EQ(Field(deb, "Package"), "particlepilgrim");
    EXPECT_EQ(Field(deb, "Section"), "games");
    EXPECT_FALSE(Field(deb, "Version").empty());
    EXPECT_FALSE(Field(deb, "Maintainer").empty());
    EXPECT_FALSE(Field(deb, "Architecture").empty());
    // Field has already removed the final newline, so one still present means there is text after
    // the summary line.
    EXPECT_NE(Field(deb, "Description").find('\n'), std::string::npos) << "a summary and a long description";
    std::string depends = Field(deb, "Depends");
    // Matched as substrings, since real entries carry suffixes and version bounds, as in "libc6
    // (>= 2.34)".
    for (const char *lib : { "libsdl1.2", "libsdl-image1.2", "libsdl-mixer1.2", "libminizip", "zlib1g", "libc6" })
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " in " << depends;

    Command unpack;
    // -x only extracts the files: nothing is installed and no maintainer scripts run.
    unpack.argv = { "dpkg-deb", "-x", deb, tmp.Dir + "/root" };
    ASSERT_EQ(RunCommand(unpack, 60000).ExitCode(), 0);
    std::string root = tmp.Dir + "/root/usr";
    for (const char *file : { "/games/particlepilgrim", "/share/games/particlepilgrim/gfx/tinyfont.bmp",
                              "/share/games/particlepilgrim/gfx/splash.png", "/share/games/particlepilgrim/sfx/succes.wav",
                              "/share/icons/hicolor/64x64/apps/particlepilgrim.png",
                              "/bin/pp-pack" })
        EXPECT_TRUE(std::filesystem::exists(root + file)) << file;
    // Each comparison adds 0 or 1. A missing packs folder makes the iterator throw, which also
    // fails the test.
    int packs = 0;
    for (const auto &e : std::filesystem::directory_iterator(root + "/share/games/particlepilgrim/packs"))
        packs += e.path().extension() == ".zip";
    EXPECT_GE(packs, 2);
    // The menu entry starts the game where the package puts it.
    std::string entry = ReadFile(root + "/share/applications/particlepilgrim.desktop");
    // The newlines on both sides demand the whole line, so added arguments would fail too.
    EXPECT_NE(entry.find("\nExec=/usr/games/particlepilgrim\n"), std::string::npos) << entry;

    // Started from an unrelated folder, the unpacked game finds its data
    // beside itself.
    Process game = RunGame("/", "dummy", "dummy", "Running menu loop...", SIGTERM, {}, root + "/games/particlepilgrim");
    EXPECT_EQ(game.ExitCode(), 0) << game.out;
    // Position 0: nothing may be printed before this line.
    EXPECT_EQ(game.out.find("Start...\n"), 0u) << game.out;
    EXPECT_NE(game.out.find("Running menu loop...\n"), std::string::npos) << game.out;
    EXPECT_EQ(game.out.find("Failed to load"), std::string::npos) << game.out;
}
