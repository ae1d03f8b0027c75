#pragma once

#include <QString>

class Ui;

// Whether `folder` exists, after asking "Létrehozzam?" and creating it when it does not; false
// (after a message when the creation failed) leaves it to the caller to stop.
bool folderReady(Ui& ui, const QString& folder);
