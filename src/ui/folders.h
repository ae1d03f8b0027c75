#pragma once

#include <QString>

class Ui;

// Whether `folder` exists, after asking "Létrehozzam?" and creating it (makePrivateFolder) when it
// does not; false (after a message when the creation failed) leaves it to the caller to stop.
bool folderReady(Ui& ui, const QString& folder);

// Creates `folder` and every missing folder above it, each readable, writable and enterable by its
// owner alone (0700) whatever the umask: the folders the program makes hold files with personal
// data, whose names carry tax ids. A folder that already exists keeps its mode. Whether `folder`
// is a folder afterwards.
bool makePrivateFolder(const QString& folder);
