/*
 * Uses stat; a missing or unreadable path gives false, like a folder.
 */
#include "base/RegularFile.h"

#include <sys/stat.h>

bool isRegularFile(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}
