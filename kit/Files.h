// The kit's files: whole files read and written, little-endian fields in byte strings.
#ifndef KIT_FILES_H
#define KIT_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <string>

// The whole file; empty, with *ok false, when it cannot be read.
std::string ReadFile(const std::string &path, bool *ok = nullptr);

// Replaces the file with bytes; false when opening, writing or closing fails.
bool WriteFile(const std::string &path, const std::string &bytes);

// n bytes (1 to 4) of v at byte at, lowest first; b grows to hold them.
void PutLE(std::string &b, size_t at, uint32_t v, int n);

// The n bytes (1 to 4) at byte at as a number, lowest first; bytes past
// the end read as 0.
uint32_t GetLE(const std::string &b, size_t at, int n);

#endif
