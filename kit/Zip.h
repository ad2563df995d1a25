// The kit's zips: archives written with every step checked, and a member's packed data found.
#ifndef KIT_ZIP_H
#define KIT_ZIP_H

#include <stddef.h>
#include <zlib.h>

#include <string>
#include <vector>

struct ZipMember {
    std::string name;   // the stored path, folders included ("pack/level1b.bmp")
    std::string data;
    bool deflated = true;                 // false: stored as is
    int level = Z_DEFAULT_COMPRESSION;    // deflate level; 0 gives stored deflate blocks
};

// Writes the archive with the members in the given order, each stamped
// 2000-01-01 with no attributes, so the same members always give the same
// bytes. On failure nothing is left at path and why (when given) says
// which step failed.
bool WriteZip(const std::string &path, const std::vector<ZipMember> &members, std::string *why = nullptr);

// Where the packed data of the first member called name lies in an
// archive's bytes, found through the local headers (the writer stores the
// sizes there); false when no member has that name.
bool ZipMemberData(const std::string &zip, const std::string &name, size_t *at, size_t *packed);

#endif
