// Test helpers over the kit's files, pictures and zips: archives whose
// failure fails the test, members damaged in place, and a temporary folder
// that cleans up after itself.
#ifndef ZIPFIXTURE_H
#define ZIPFIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Picture.h"
#include "kit/Zip.h"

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

// Writes an archive with the members in the given order (a failure fails
// the test); returns its path.
inline std::string MakeZip(const std::string &path, const std::vector<ZipMember> &members)
{
    std::string why;
    if (!WriteZip(path, members, &why))
        ADD_FAILURE() << why;
    return path;
}

// Damages a member in place: inverts count bytes of its packed data starting
// at byte from. Returns the member's packed size, or -1 if the member is
// missing or the range does not lie inside its packed data.
inline long FlipMemberBytes(const std::string &zipPath, const std::string &name, long from, long count)
{
    std::string z = ReadFile(zipPath);
    size_t at, packed;
    if (!ZipMemberData(z, name, &at, &packed) || from < 0 || count < 0 || from + count > (long)packed)
        return -1;
    for (long i = from; i < from + count; i++)
        z[at + i] = (char)~z[at + i];
    WriteFile(zipPath, z);
    return (long)packed;
}

#endif
