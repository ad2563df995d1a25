// ppseeds OUT [PACK.zip ...]
// Writes seed corpora for the fuzz targets into OUT/pack, OUT/picture,
// OUT/script, OUT/zipstream and OUT/music: small level packs, pictures in the
// BMP variants SDL_image reads and in PNG, level scripts, stream programs,
// and short MP3 and Ogg Vorbis tracks. The members of every pack named on the
// command line join the corpora too.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unzip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Tracks.h"
#include "kit/Zip.h"

// Root folder of all corpora. main sets it before any writer runs, since SeedPath and MusicSeeds
// build their paths from it.
static std::string Out;

// The path of a seed, its folder made. Every seed is written, or the build
// fails: a corpus short of its seeds would pass unnoticed.
static std::string SeedPath(const std::string &dir, const std::string &name)
{
    // The error is not looked at here: a folder that could not be made shows up when the write
    // into it fails, and Save or SavePack then stops the program.
    std::error_code ec;
    std::filesystem::create_directories(Out + "/" + dir, ec);
    return Out + "/" + dir + "/" + name;
}

// Ends with status 1, while a wrong command line gives 2.
static void Stop(const std::string &what)
{
    fprintf(stderr, "ppseeds: %s\n", what.c_str());
    exit(1);
}

static void Save(const std::string &dir, const std::string &name, const std::string &bytes)
{
    if (!WriteFile(SeedPath(dir, name), bytes))
        Stop("cannot write " + SeedPath(dir, name));
}

// A BMP with a 40-byte info header. Rows are given bottom-up as the file
// stores them; extra goes between the header and the pixel data (a palette
// or the bit masks).
static std::string Bmp(int w, int h, int bits, int compression, const std::string &extra,
                       const std::string &pixels, int colours = 0)
{
    // Pixel data starts after the 14-byte file header, the 40-byte info header and extra. A
    // 256-entry palette takes 1024 bytes, which puts the pixels at 54 + 1024 = 1078.
    BmpHeader head = { w, h, bits, 1, (uint32_t)compression, (uint32_t)colours, 54 + (uint32_t)extra.size(),
                       (uint32_t)pixels.size() };
    return BmpFile(head, extra + pixels);
}

static std::string Palette(int n)
{
    std::string p;
    // Entries are four bytes long and the sums wrap at 256: entry 3 is blue 111, green 273 - 256 =
    // 17, red 216.
    for (int i = 0; i < n; i++) {
        p += (char)(i * 37);          // blue
        p += (char)(i * 91);          // green
        p += (char)(255 - i * 13);    // red
        p += (char)0;
    }
    return p;
}

// Uncompressed rows of w pixels at the given bit count, each padded to 4 bytes.
static std::string Rows(int w, int h, int bits)
{
    std::string px;
    // Rounds the row's bits up to whole 32-bit words. Nine pixels of 8 bits are 72 bits, (72 + 31)
    // / 32 = 3 words, so 12 bytes; 17 pixels of 1 bit take 4 bytes.
    int pitch = ((w * bits + 31) / 32) * 4;
    for (int y = 0; y < h; y++)
        for (int i = 0; i < pitch; i++)
            px += (char)(y * 17 + i * 5);
    return px;
}

// Codes each row as a single run, a count byte and a colour index, followed by the two zeros that
// end the line. The width must stay within 1 to 255, because it has to fit the count byte and a
// count of 0 introduces an escape code.
static std::string Rle8(int w, int h)
{
    std::string px;
    for (int y = 0; y < h; y++) {
        px += (char)w;
        px += (char)(y & 7);
        px += '\0';
        px += '\0';   // end of line
    }
    px += '\0';
    px += '\1';       // end of picture
    return px;
}

static std::string Rle4(int w, int h)
{
    std::string px;
    for (int y = 0; y < h; y++) {
        px += (char)w;
        // In 4-bit run-length data this byte holds two colour indices that alternate along the
        // run: row 0 alternates 1 and 2, row 3 alternates 1 and 5. The count before it is still in
        // pixels.
        px += (char)(0x12 + y);
        px += '\0';
        px += '\0';
    }
    px += '\0';
    px += '\1';
    return px;
}

static std::string Bmp24(int w, int h, uint32_t (*rgb)(int, int))
{
    return BmpBytes(Picture(w, h, rgb));
}

static std::string Png(int w, int h)
{
    Picture pic(w, h, 255, 0, 255);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if ((x + y) % 5 == 0)
                pic.Set(x, y, x * 9, y * 7, 40);
    return PngBytes(pic);
}

// Hostile shapes the loader bounds: text chunks that inflate far, image
// data that inflates past its rows, a grey picture with a colour key.
static std::string TextBombPng()
{
    // Each chunk holds a keyword, its terminating zero and a zero for the compression method, then
    // 64 KiB of text packed small. The eight together inflate to 512 KiB. The explicit length 9
    // keeps the two zero bytes in the string.
    std::string png = Png(8, 6), text;
    for (int i = 0; i < 8; i++)
        text += PngChunk("zTXt", std::string("Comment\0\0", 9) + ZlibBytes(std::string(64 << 10, 'a')));
    // Skips the 8-byte signature and the 25-byte IHDR chunk (length 4, type 4, data 13, checksum
    // 4). IHDR must remain the first chunk, so the text goes right behind it.
    return png.insert(8 + 25, text);
}

static std::string OverlongIdatPng()
{
    std::string ihdr;
    ihdr += std::string("\0\0\0\x08\0\0\0\x08\x08\0\0\0\0", 13);   // 8 x 8 grey
    // The picture needs 8 rows of one filter byte and 8 pixels, 72 bytes in all; the other 256 KiB
    // inflate past the last row.
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", ZlibBytes(std::string(72 + (256 << 10), '\0'))) + PngChunk("IEND", "");
}

static std::string GreyKeyPng()
{
    std::string ihdr("\0\0\0\x05\0\0\0\x03\x08\0\0\0\0", 13), raw;
    // Each row is filter byte 0 and five equal pixels, grey 0, 100 and 200 from top to bottom. The
    // tRNS value 0x0064 below is 100, so exactly the middle row matches the colour key.
    for (int y = 0; y < 3; y++)
        raw += std::string(1, '\0') + std::string(5, (char)(y * 100));
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("tRNS", std::string("\0\x64", 2)) +
           PngChunk("IDAT", ZlibBytes(raw)) + PngChunk("IEND", "");
}

static uint32_t Shade(int x, int y) { return (uint32_t)(x * 3 + y * 5) << 8; }
static uint32_t Free(int, int) { return 0xFF00FF; }
// Uses the same colours as the field map of the script target: black goal, green walls, magenta
// free space. The coordinates suit a 320 x 240 map; in a 40 x 30 one only the wall row at y = 5
// falls inside.
static uint32_t Walls(int x, int y)
{
    if (x >= 280 && y >= 100 && y < 140)
        return 0x000000;
    if (x == 200 || y == 5)
        return 0x00FF00;
    return 0xFF00FF;
}

static void SavePack(const std::string &name, const std::vector<ZipMember> &members)
{
    // WriteZip creates the file itself, so packs do not pass through Save, and a failure is
    // reported with the writer's own reason.
    std::string why;
    if (!WriteZip(SeedPath("pack", name), members, &why))
        Stop(why);
}

// Packs picks the first five entries by index and ScriptSeeds numbers its files by position, so
// new scripts belong at the end.
static const char *const Scripts[] = {
    "Start(160, 120, 90, 30, 3)\nSucces(60)\nForce(100, 50, -20)\nLevelName('FIRST STEPS')\nWrap(1)\n",
    "Start(10, 100, 0, 0, 4) Succes(50) Force(100, 100, 5) Force(200, 60, -30) LevelName(12)",
    "local n = 0 for i = 1, 20 do n = n + i end Succes(n % 100) Force(n, n, -n)",
    "local function f(a) if a < 2 then return a end return f(a - 1) + f(a - 2) end Succes(f(12))",
    "local t = { 1, 2, 3, x = 4 } t[#t + 1] = t.x Succes(#t) LevelName('T' .. #t .. 'X')",
    "Succes(010 + 0x1F - 7 % 3 + 7 / -2 + 2 ^ 10)",
    "Succes(2147483647 + 1) Start(-2147483648, 0, -45, 1, 0)",
    "local s = 'ab' for i = 1, 8 do s = s .. s end LevelName(s)",
    "Succes('60') LevelName(('x'):rep(3))",
    "Succes(5)\nprint('hi')\n",
    "local z = 0 Succes(1 / z)",
    "Succes((-2147483647 - 1) / -1)",
    "repeat local a = 1 until a == 1 while false do end Wrap(0)",
    "Force(1, 2) Start(1) Succes() LevelName()",
    "--[[ long\ncomment ]] local a, b = [[raw]], \"q\\n\" LevelName(a .. b)",
    "Succes(#'abc' == 3 and 1 or 2) Wrap(not nil and 1)",
    "local t = setmetatable and 1 Succes(t)",
    "for k, v in next, {} do end",
    // What the bounds stop: a flood of forces, keys that share their slot.
    "Succes(5) for i = 1, 100000 do Force(i % 300, 20, 5) end",
    "Succes(5) local t, m = {}, 1 while true do m = m * 2 for i = 1, m do t[i * (2 * m - 1)] = i end end",
};

static std::vector<ZipMember> Level(int n, const std::string &b, const std::string &f, const std::string &script,
                                    bool deflated = true)
{
    std::string i = std::to_string(n);
    return { { "level" + i + "b.bmp", b, deflated, 6 },
             { "level" + i + "f.bmp", f, deflated, 6 },
             { "level" + i + ".lua", script, deflated, 6 } };
}

static void Packs()
{
    std::string big = Bmp24(320, 240, Shade), walls = Bmp24(320, 240, Walls);
    std::string small = Bmp24(8, 6, Shade), smallFree = Bmp24(8, 6, Free);
    std::vector<ZipMember> m = Level(1, big, walls, Scripts[0]);
    std::vector<ZipMember> two = Level(2, small, smallFree, Scripts[1]);
    // Both levels go into one archive, so this pack has a level 2 beside its level 1.
    m.insert(m.end(), two.begin(), two.end());
    SavePack("two-levels.zip", m);
    SavePack("stored.zip", Level(1, small, smallFree, Scripts[2], false));
    SavePack("walls-stored.zip", Level(1, Bmp24(40, 30, Shade), Bmp24(40, 30, Walls), Scripts[1], false));
    // Level fixes the member names, so these PNG bytes are stored as level1b.bmp and the name does
    // not match the content.
    SavePack("png.zip", Level(1, Png(16, 12), smallFree, Scripts[3]));
    SavePack("wrap.zip", Level(1, small, smallFree, "Wrap(1) Start(4, 3, 45, 90, 9) Force(4, 3, 70)", false));
    SavePack("bounded.zip", Level(1, TextBombPng(), smallFree, "Succes(5) for i = 1, 100000 do Force(i, 2, 5) end"));
    // Built by hand because Level writes lower-case names only.
    SavePack("case.zip", { { "LEVEL1B.BMP", small, false }, { "Level1F.bmp", smallFree, false },
                           { "level1.LUA", Scripts[4], false } });
}

static void Pictures()
{
    struct { const char *name; std::string data; } pics[] = {
        { "rgb24.bmp", Bmp24(13, 7, Shade) },
        { "pal8.bmp", Bmp(9, 5, 8, 0, Palette(256), Rows(9, 5, 8)) },
        { "pal8-16colours.bmp", Bmp(9, 5, 8, 0, Palette(16), Rows(9, 5, 8), 16) },
        { "pal4.bmp", Bmp(11, 4, 4, 0, Palette(16), Rows(11, 4, 4)) },
        { "pal1.bmp", Bmp(17, 3, 1, 0, Palette(2), Rows(17, 3, 1)) },
        { "rle8.bmp", Bmp(12, 4, 8, 1, Palette(256), Rle8(12, 4)) },
        { "rle4.bmp", Bmp(12, 4, 4, 2, Palette(16), Rle4(12, 4)) },
        { "rgb16.bmp", Bmp(7, 5, 16, 0, "", Rows(7, 5, 16)) },
        { "bitfields16.bmp", [] {
              std::string masks;
              // Masks for 5 bits of red, 6 of green and 5 of blue. Compression 3 expects them
              // straight after the info header, and passing them as extra moves the pixel offset
              // to 66.
              PutLE(masks, 0, 0xF800, 4);
              PutLE(masks, 4, 0x07E0, 4);
              PutLE(masks, 8, 0x001F, 4);
              return Bmp(7, 5, 16, 3, masks, Rows(7, 5, 16));
          }() },
        { "rgb32.bmp", Bmp(6, 6, 32, 0, "", Rows(6, 6, 32)) },
        { "topdown.bmp", [] {
              std::string b = Bmp24(5, 4, Shade);
              // Offset 22 is the height field. A negative height tells the reader that the rows
              // are stored from the top down.
              PutLE(b, 22, (uint32_t)-4, 4);
              return b;
          }() },
        { "os2.bmp", [] {
              // The old header form: 14 bytes of file header and a 12-byte core header, so pixels
              // start at 26, and width and height have only 16 bits each. Bmp cannot make it, as
              // it writes the 40-byte header.
              std::string b = "BM";
              std::string px = Rows(5, 3, 24);
              PutLE(b, 2, 26 + (uint32_t)px.size(), 4);
              PutLE(b, 10, 26, 4);
              PutLE(b, 14, 12, 4);
              PutLE(b, 18, 5, 2);
              PutLE(b, 20, 3, 2);
              PutLE(b, 22, 1, 2);
              PutLE(b, 24, 24, 2);
              return b + px;
          }() },
        { "wide321.bmp", Bmp24(321, 2, Shade) },
        { "rgb.png", Png(19, 11) },
        // The two headers that once cost a crash and 2 GiB.
        { "bits-0x3004.bmp", [] {
              std::string b = Bmp(4, 4, 24, 0, "", std::string(72, '\x11'));
              // Offset 28 holds the bits per pixel. It is overwritten in the finished file, so the
              // rest of the header still describes a 24-bit picture.
              PutLE(b, 28, 0x3004, 2);
              return b;
          }() },
        { "16383x32767.bmp", Bmp(16383, 32767, 24, 0, "", std::string(64, '\x22')) },
        // Pixel data past the room a header may leave; run-length data far
        // longer than its picture; the PNG shapes above.
        { "far-offset.bmp", [] {
              // The filler moves the pixel offset to 54 + 1100 = 1154, beyond the 1078 that a full
              // 256-colour palette leads to.
              std::string b = Bmp(4, 4, 24, 0, std::string(1100, '\0'), Rows(4, 4, 24));
              return b;
          }() },
        { "rle-flood.bmp", [] {
              // Makes 2048 runs of one pixel each without a line end, for a picture of 8 x 8 = 64
              // pixels.
              std::string runs;
              for (int i = 0; i < 2048; i++)
                  runs += std::string("\x01\x03", 2);
              return Bmp(8, 8, 8, 1, Palette(256), runs + std::string("\0\1", 2));
          }() },
        { "text-bomb.png", TextBombPng() },
        { "overlong-idat.png", OverlongIdatPng() },
        { "grey-key.png", GreyKeyPng() },
    };
    for (auto &p : pics) {
        // The first byte picks the stream: from memory, a stored member, a deflated one.
        Save("picture", std::string("mem-") + p.name, std::string(1, '\0') + p.data);
        Save("picture", std::string("zip-") + p.name, std::string(1, '\1') + p.data);
        Save("picture", std::string("deflated-") + p.name, std::string(1, '\3') + p.data);
    }
}

static void ScriptSeeds()
{
    int i = 0;
    for (const char *s : Scripts)
        Save("script", "s" + std::to_string(i++) + ".lua", s);
    std::string lines, chain = "Succes(5) local a = a";
    for (int n = 0; n < 100; n++)
        lines += "Force(" + std::to_string(n * 3) + ", 20, 5)\n";
    // The start is 21 characters long and each step adds 5, so 815 steps give exactly 4096 bytes
    // in one expression.
    while (chain.size() < 4096)
        chain += " or a";
    Save("script", "force-lines.lua", lines);
    Save("script", "or-chain.lua", chain);
}

// Stream programs: a member and steps of reads, seeks and reopenings.
static void StreamSeeds()
{
    // The values repeat every 251 bytes. No power of two is a multiple of 251, so a read misplaced
    // by 256 or 4096 bytes, say, delivers different data.
    std::string member;
    for (int i = 0; i < 1500; i++)
        member += (char)(i % 251);
    // Lays out a program as the zipstream target parses it: flags, member length, member, damage
    // bytes, steps. The damage argument must agree with bit 3 of flags, because the target takes
    // three damage bytes exactly when that bit is set and would otherwise read the steps shifted.
    auto prog = [&](int flags, const std::vector<std::vector<int>> &steps, bool damage) {
        std::string p(1, (char)flags);
        PutLE(p, 1, (uint32_t)member.size(), 2);
        p += member;
        if (damage) {
            // Position 40 as two bytes, low one first, then 2, from which the target makes a count
            // of 1 + 2 % 8 = 3: packed bytes 40 to 42 are inverted.
            p += (char)40;
            p += (char)0;
            p += (char)2;
        }
        for (auto &s : steps) {
            // The low three bits are the operation and the upper five its modifier, so 1 | 8 is
            // operation 1 with modifier 1. The 16-bit argument follows, low byte first.
            p += (char)s[0];
            p += (char)(s[1] & 0xFF);
            p += (char)(s[1] >> 8);
        }
        return p;
    };
    // On the intact member: read 100, ask the position, seek to 54, read 2, skip 10 to 66, then
    // read 40 objects of 2 bytes up to 146. The seek from the end and the backward seek by 6 must
    // fail. Seeking to 5000 stops at the end, 1500, so the next read gets nothing. After
    // reopening, a read of 3000 delivers 1500, and the last two steps switch to the other member
    // and read 50 bytes.
    std::vector<std::vector<int>> mixed = { { 0, 100 }, { 5, 0 }, { 2, 54 }, { 0, 2 }, { 3, 10 },
                                            { 1 | 8, 40 }, { 4, 32768 }, { 3 | 8, 5 }, { 2, 5000 },
                                            { 0, 10 }, { 6, 0 }, { 0, 3000 }, { 6 | 8, 0 }, { 0, 50 } };
    // Without damage these reads would deliver 700, 700, 100 and 0 bytes. There is no seek,
    // because the target compares a damaged member's whole content only while it has been read
    // straight from byte 0.
    std::vector<std::vector<int>> through = { { 0, 700 }, { 0, 700 }, { 0, 700 }, { 0, 10 } };
    // Bits 1 and 2 index the target's level table: 1 | 2 selects deflate at level 6, and 1 | 6
    // below selects deflate at level 0.
    Save("zipstream", "deflated", prog(1 | 2, mixed, false));
    Save("zipstream", "stored", prog(0, mixed, false));
    Save("zipstream", "level0", prog(1 | 6, mixed, false));
    Save("zipstream", "damaged-deflated", prog(1 | 2 | 8, through, true));
    Save("zipstream", "damaged-stored", prog(8, through, true));
}

// Every member of a real pack: the pack itself, its pictures, its scripts.
static void FromPack(const std::string &path, int index)
{
    // The index keeps packs of the same name apart: a/x.zip and b/x.zip become x-1 and x-2.
    std::string base = std::filesystem::path(path).stem().string() + "-" + std::to_string(index);
    // Saved before the archive is opened, so a pack that unzip rejects still joins the pack
    // corpus.
    Save("pack", base + ".zip", ReadFile(path));
    unzFile zip = unzOpen(path.c_str());
    if (!zip)
        return;
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info info;
        // The declared size is checked before a buffer of that size is allocated. A member that
        // fails here is skipped and the loop goes on with the next.
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), NULL, 0, NULL, 0) != UNZ_OK ||
            info.uncompressed_size > 4 * 1024 * 1024 || unzOpenCurrentFile(zip) != UNZ_OK)
            continue;
        std::string data(info.uncompressed_size, '\0');
        int got = unzReadCurrentFile(zip, &data[0], (unsigned)data.size());
        unzCloseCurrentFile(zip);
        // Drops short reads and also errors, which come back as negative numbers.
        if (got != (int)data.size())
            continue;
        std::string n = name, lower;
        for (char c : n)
            lower += (char)tolower((unsigned char)c);
        // Folders inside the pack are cut off, so art/a.lua is saved as base-a.lua directly in the
        // corpus folder. Members that differ only in their folder share one seed name, and the
        // later one replaces the earlier.
        std::string flat = base + "-" + std::filesystem::path(n).filename().string();
        // The lower-case copy serves only these suffix tests; the seed keeps the member's own
        // spelling. Pictures of 64 KiB or more are left out, and the others get a zero byte in
        // front, which makes the picture target read them from memory.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lua") == 0)
            Save("script", flat, data);
        else if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0 && data.size() < 64 * 1024)
            Save("picture", flat, std::string(1, '\0') + data);
    }
    unzClose(zip);
}

// Short tones at the usual rates and channel counts, chained and changing
// streams, and the lies of hostile tracks, each behind the target's flags
// byte: bit 0 Ogg, bit 1 fix the page checksums, bits 2-4 the read size.
// Without the encoders the corpus starts empty.
static void MusicSeeds()
{
    std::string work = Out + "/music-work";
    std::filesystem::create_directories(work);
    struct Track {
        const char *name;
        int rate, channels;
        std::vector<std::string> lame;
    };
    const Track tracks[] = {
        { "m8.mp3", 8000, 1, { "-b", "16" } },       { "m22.mp3", 22050, 1, { "-b", "32" } },
        { "s44.mp3", 44100, 2, { "-b", "64" } },     { "s48v.mp3", 48000, 2, { "-V", "7" } },
        { "s16v.mp3", 16000, 2, { "-V", "7" } },     { "m22.ogg", 22050, 1, {} },
        { "s44.ogg", 44100, 2, {} },                 { "c6.ogg", 48000, 6, {} },
        { "m8.ogg", 8000, 1, {} },
    };
    // Runs parallel to tracks. One track that cannot be made drops them all, since the code below
    // picks entries by position, and nothing has been saved by then.
    std::vector<std::string> made;
    for (const Track &t : tracks) {
        Tone tone;
        tone.rate = t.rate;
        tone.channels = t.channels;
        tone.seconds = 0.1;
        tone.pad = 0.02;
        tone.lame = t.lame;
        std::string why;
        if (!MakeTrack(work + "/" + t.name, tone, &why)) {
            fprintf(stderr, "ppseeds: no music seeds: %s\n", why.c_str());
            std::filesystem::remove_all(work);
            return;
        }
        made.push_back(ReadFile(work + "/" + t.name));
    }
    std::filesystem::remove_all(work);
    // MP3 seeds get flags 0, reads of 1024 samples. Ogg seeds get 3, so the target recomputes the
    // page checksums before decoding.
    const std::string mp3 = std::string(1, '\0'), ogg = std::string(1, '\x03');
    // The last letter of the name tells the formats apart: g for .ogg, 3 for .mp3.
    for (size_t i = 0; i < made.size(); i++)
        Save("music", tracks[i].name, (tracks[i].name[strlen(tracks[i].name) - 1] == 'g' ? ogg : mp3) + made[i]);
    // These positions follow the order of the tracks table and must be changed along with it.
    const std::string &m8 = made[0], &m22 = made[1], &s44 = made[2], &om22 = made[5], &os44 = made[6];
    Save("music", "chained.ogg", ogg + om22 + os44);
    Save("music", "lie-rate.ogg", ogg + OggLie(os44, 0, 2, 1000000000));
    Save("music", "lie-channels.ogg", ogg + OggLie(om22, 0, 8, 22050));
    Save("music", "lie-second-link.ogg", ogg + OggLie(om22 + os44, 1, 200, 8000));
    // Goes from 22050 Hz mono to 44100 Hz stereo and on to 8000 Hz mono within one file.
    Save("music", "changing.mp3", mp3 + m22 + s44 + m8);
    Save("music", "hidden.mp3", mp3 + Id3v2Tag(m8, 16) + s44);
    // A tag declaring 256 MiB: the library once allocated that much for it.
    Save("music", "huge-tag.mp3", mp3 + std::string("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + m22);
    // Bits 2 to 4 index the target's table of read sizes: 1 selects reads of a single sample, and
    // 7 in the next seed reads of 17.
    Save("music", "small-reads.mp3", std::string(1, 1 << 2) + m22);
    Save("music", "odd-reads.ogg", std::string(1, 3 | 7 << 2) + om22);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: ppseeds OUT [PACK.zip ...]\n");
        return 2;
    }
    Out = argv[1];
    Packs();
    Pictures();
    ScriptSeeds();
    StreamSeeds();
    MusicSeeds();
    for (int i = 2; i < argc; i++)
        FromPack(argv[i], i - 1);
    return 0;
}
