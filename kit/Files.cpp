/*
 * Moves whole files between disk and byte strings in binary mode, and puts little-endian numbers
 * at byte offsets in such strings.
 */
#include "kit/Files.h"

#include <stdio.h>

std::string ReadFile(const std::string &path, bool *ok)
{
    std::string bytes;
    FILE *f = fopen(path.c_str(), "rb");
    bool good = f != NULL;
    if (f) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            bytes.append(buf, n);
        // fread gives 0 both at the end and on an error; ferror tells them apart, so a partly read
        // file is dropped.
        good = !ferror(f);
        fclose(f);
    }
    if (!good)
        bytes.clear();
    if (ok)
        *ok = good;
    return bytes;
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The result of fclose counts too, because buffered bytes may reach the file only then.
    return fclose(f) == 0 && ok;
}

void PutLE(std::string &b, size_t at, uint32_t v, int n)
{
    if (b.size() < at + n)
        b.resize(at + n);
    for (int i = 0; i < n; i++)
        b[at + i] = (char)(v >> (8 * i));
}

uint32_t GetLE(const std::string &b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | (at + i < b.size() ? (uint8_t)b[at + i] : 0);
    return v;
}
