#include "base/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int descriptor, const std::string& contents)
{
    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

// Reads the file back through a descriptor of its own and compares it with
// what was meant to be written: a full disk or a failing medium can accept a
// write and still lose it.
bool holdsExactly(const std::string& path, const std::string& contents)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::string back;
    back.reserve(contents.size());
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            ok = false;
        if (count <= 0)
            break;
        back.append(buffer, static_cast<size_t>(count));
        if (back.size() > contents.size())
            break;
    }
    ::close(descriptor);
    return ok && back == contents;
}

// The rename itself is durable only once the folder holding both names is.
void syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

std::string safeWriteTemporaryPath(const std::string& path)
{
    return path + ".new";
}

bool writeFileSafely(const std::string& path, const std::string& contents)
{
    const std::string temporary = safeWriteTemporaryPath(path);
    mode_t permissions = 0666;
    struct stat existing {};
    const bool targetExists = ::stat(path.c_str(), &existing) == 0;
    if (targetExists)
        permissions = existing.st_mode & 07777;

    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    bool ok = writeAll(descriptor, contents);
    // The umask applies to a new file only; an existing target's own
    // permissions are carried over.
    if (ok && targetExists)
        ok = ::fchmod(descriptor, permissions) == 0;
    if (ok)
        ok = ::fsync(descriptor) == 0;
    if (::close(descriptor) != 0)
        ok = false;
    if (ok)
        ok = holdsExactly(temporary, contents);
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}
