#pragma once

#include <QString>
#include <QStringList>

// The statements of an isql script in order, without their terminators: comments dropped,
// split at the terminator outside quoted texts, "SET TERM" followed. Client settings (SET NAMES,
// SET SQL DIALECT, SET TERM) and COMMIT are left out: the caller commits each statement.
QStringList scriptStatements(const QString& script);

// Creates an empty database at `path` from the schema script `scriptPath` (create.sql) through
// the engine, as isql would run it: its CREATE DATABASE for `path`, then every definition,
// committed one by one. The rows the script adds (a sample buyer) are left out: the user
// registers the firm. The file is made under a temporary name beside `path` and takes its name
// only when whole, readable by its owner alone. Throws AppError/DbError and leaves nothing
// behind; an existing `path` is never touched.
void createEmptyDatabase(const QString& path, const QString& scriptPath);
