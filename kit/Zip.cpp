/*
 * Writes zip archives through minizip and finds a member's packed bytes in an archive held in
 * memory. The writer opens, fills and closes one member at a time, and any step that fails ends in
 * one helper that sets the message, deletes the partial file and returns false. The finder does
 * not use minizip: it steps from one local header to the next.
 */
#include "kit/Zip.h"
#include "kit/Files.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <zip.h>

// Only a file the writer made goes again: never a device or a folder.
static bool Failed(const std::string &path, std::string *why, const std::string &what)
{
    struct stat st;
    if (why)
        *why = what;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        remove(path.c_str());
    return false;
}

bool WriteZip(const std::string &path, const std::vector<ZipMember> &members, std::string *why)
{
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return Failed(path, why, "cannot create " + path);
    for (const ZipMember &m : members) {
        zip_fileinfo info;
        memset(&info, 0, sizeof(info));
        // The month stays 0 from the memset, which is January, as months count from 0 here.
        info.tmz_date.tm_year = 2000;
        info.tmz_date.tm_mday = 1;
        // minizip leaks what it took for a member it then refuses.
        bool levelOk = !m.deflated || (m.level >= Z_DEFAULT_COMPRESSION && m.level <= Z_BEST_COMPRESSION);
        // The length is passed to minizip as an unsigned int, so a larger member is refused before
        // the cast could cut it short.
        int err = m.data.size() > UINT_MAX || !levelOk ? ZIP_PARAMERROR : ZIP_OK;
        if (err == ZIP_OK)
            err = zipOpenNewFileInZip(zf, m.name.c_str(), &info, NULL, 0, NULL, 0, NULL,
                                      m.deflated ? Z_DEFLATED : 0, m.deflated ? m.level : 0);
        if (err == ZIP_OK)
            err = zipWriteInFileInZip(zf, m.data.data(), (unsigned)m.data.size());
        if (err == ZIP_OK)
            err = zipCloseFileInZip(zf);
        if (err != ZIP_OK) {
            // Closes the file before Failed removes it.
            zipClose(zf, NULL);
            return Failed(path, why, "cannot write member " + m.name + " to " + path);
        }
    }
    if (zipClose(zf, NULL) != ZIP_OK)
        return Failed(path, why, "cannot finish " + path);
    return true;
}

bool ZipMemberData(const std::string &zip, const std::string &name, size_t *at, size_t *packed)
{
    size_t pos = 0;
    while (pos + 30 <= zip.size() && GetLE(zip, pos, 4) == 0x04034b50) {
        size_t size = GetLE(zip, pos + 18, 4);
        size_t nameLen = GetLE(zip, pos + 26, 2), extraLen = GetLE(zip, pos + 28, 2);
        // With a 5-letter name and no extra field the data starts 35 bytes after the header does.
        size_t data = pos + 30 + nameLen + extraLen;
        if (data + size > zip.size())
            return false;
        if (nameLen == name.size() && zip.compare(pos + 30, nameLen, name) == 0) {
            *at = data;
            *packed = size;
            return true;
        }
        pos = data + size;
    }
    return false;
}
