#pragma once

// Whether the path names a regular file (symbolic links followed). Files the
// game reads by name are opened only then: a folder of that name fails to
// load, and a pipe would block the game for good when read.
bool isRegularFile(const char* path);
