#pragma once

#include <QString>

// A Windows path from the program's defaults ("C:\TERMARO\08\") on this machine: the drive root
// becomes the folder in TERMARO_C_DRIVE (default: the user's home folder), backslashes become
// slashes, the rest of the path is kept. A path without a drive letter only gets its slashes.
QString windowsDefaultPath(const QString& windowsPath);

// `name` against `folder` when it is bare or relative; an absolute path stays as it is.
QString resolveIn(const QString& folder, const QString& name);

// The share folder of an installed program, <bin>/../share/termaro (/usr/share/termaro for
// /usr/bin/termaro); "" when the program runs from a build tree, which has none.
QString installedShareFolder();

// The working folder of a program run: TERMARO_WORK when set; else ~/TERMARO for an installed
// program (the folder the Windows defaults "C:\TERMARO\…" map to); else the current folder (a
// build tree is started in its working folder by scripts/run).
QString programWorkFolder();

// `name` in the working folder when it is there (the user's own copy of a template), else the
// installed program's shipped copy when there is one, else the working folder's path (so a
// message names where the file was looked for).
QString workOrInstalledFile(const QString& workFolder, const QString& name);

// A read-only file the installation ships (an authority's schema): the working folder's copy
// when there is one, else the share folder of an installed program (<bin>/../share/termaro),
// else the source tree's db/ of a build tree.
QString sharedFilePath(const QString& workFolder, const QString& name);
