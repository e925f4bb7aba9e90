#pragma once

#include <string>

// Replaces a file the player keeps (records, settings) so that a crash, a
// kill or a power loss at any moment leaves either the old file or the new
// one, never a mixture: the contents go to a temporary file beside the
// target ("<path>.new"), are flushed to the disk and read back, and only
// then is the temporary file renamed over the target. An existing target
// keeps its permissions. Returns false when any step fails; the target is
// then untouched and the temporary file removed.
bool writeFileSafely(const std::string& path, const std::string& contents);

// The temporary file that writeFileSafely writes before the rename.
std::string safeWriteTemporaryPath(const std::string& path);
