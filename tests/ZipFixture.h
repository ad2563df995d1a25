// Test helpers that build real files: zip archives written with minizip's
// writer, 24-bit BMP pictures in memory, and a temporary folder that cleans
// up after itself.
#ifndef ZIPFIXTURE_H
#define ZIPFIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

struct ZipMember {
    std::string name;   // the stored path, folders included ("pack/level1b.bmp")
    std::string data;
    bool deflated = true;                 // false: stored as is
    int level = Z_DEFAULT_COMPRESSION;    // deflate level; 0 gives stored deflate blocks
};

// A fresh folder below the test temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = testing::TempDir() + "ppXXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data()))
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        Dir = buf.data();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    // The path of a file inside the folder; its parent folders are created.
    std::string Path(const std::string &name) const
    {
        std::filesystem::path p = std::filesystem::path(Dir) / name;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        return p.string();
    }
    std::string Dir;

private:
    TempFolder(const TempFolder &);
    TempFolder &operator=(const TempFolder &);
};

// Writes an archive with the members in the given order; returns its path.
inline std::string MakeZip(const std::string &path, const std::vector<ZipMember> &members)
{
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        ADD_FAILURE() << "cannot create " << path;
        return path;
    }
    for (const ZipMember &m : members) {
        zip_fileinfo info = {};
        int err = zipOpenNewFileInZip(zf, m.name.c_str(), &info, NULL, 0, NULL, 0, NULL,
                                      m.deflated ? Z_DEFLATED : 0, m.deflated ? m.level : 0);
        if (err == ZIP_OK)
            err = zipWriteInFileInZip(zf, m.data.data(), (unsigned)m.data.size());
        if (err == ZIP_OK)
            err = zipCloseFileInZip(zf);
        if (err != ZIP_OK)
            ADD_FAILURE() << "cannot write member " << m.name << " to " << path;
    }
    if (zipClose(zf, NULL) != ZIP_OK)
        ADD_FAILURE() << "cannot finish " << path;
    return path;
}

// A bottom-up 24-bit BMP file; rgb(x, y) gives the pixel as 0xRRGGBB.
inline std::string MakeBmp(int w, int h, std::function<uint32_t(int, int)> rgb)
{
    int pitch = (w * 3 + 3) & ~3;
    uint32_t size = 54 + (uint32_t)pitch * h;
    std::string b(size, '\0');
    auto put16 = [&](int at, uint32_t v) {
        b[at] = (char)(v & 0xFF);
        b[at + 1] = (char)((v >> 8) & 0xFF);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);          // pixel data offset
    put32(14, 40);          // info header size
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    put16(26, 1);           // planes
    put16(28, 24);          // bits per pixel
    put32(34, (uint32_t)pitch * h);
    for (int y = 0; y < h; y++) {
        int row = 54 + (h - 1 - y) * pitch;
        for (int x = 0; x < w; x++) {
            uint32_t c = rgb(x, y);
            b[row + 3 * x] = (char)(c & 0xFF);
            b[row + 3 * x + 1] = (char)((c >> 8) & 0xFF);
            b[row + 3 * x + 2] = (char)((c >> 16) & 0xFF);
        }
    }
    return b;
}

// What a 24-bit colour becomes in the RGB565 display format.
inline int Rgb565(uint32_t rgb)
{
    return (int)(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

inline std::string ReadFileBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// Damages a member in place: inverts count bytes of its packed data starting
// at byte from. Returns the member's packed size, or -1 if the member is
// missing or the range does not lie inside its packed data.
inline long FlipMemberBytes(const std::string &zipPath, const std::string &name, long from, long count)
{
    std::string z = ReadFileBytes(zipPath);
    auto get16 = [&](size_t at) { return (long)(uint8_t)z[at] | (long)(uint8_t)z[at + 1] << 8; };
    auto get32 = [&](size_t at) { return get16(at) | get16(at + 2) << 16; };
    size_t pos = 0;
    // Local headers follow each other; the writer stores sizes in them.
    while (pos + 30 <= z.size() && get32(pos) == 0x04034b50) {
        long packed = get32(pos + 18);
        size_t nameLen = (size_t)get16(pos + 26), extraLen = (size_t)get16(pos + 28);
        size_t data = pos + 30 + nameLen + extraLen;
        if (z.compare(pos + 30, nameLen, name) == 0) {
            if (from < 0 || count < 0 || from + count > packed)
                return -1;
            for (long i = from; i < from + count; i++)
                z[data + i] = (char)~z[data + i];
            WriteFileBytes(zipPath, z);
            return packed;
        }
        pos = data + (size_t)packed;
    }
    return -1;
}

#endif
