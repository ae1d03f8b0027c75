#pragma once

#include <QString>
#include <QStringList>

#include "data/database_defaults.h"

// The statements of an isql script in order, without their terminators: comments dropped,
// split at the terminator outside quoted texts, "SET TERM" followed. Client settings (SET NAMES,
// SET SQL DIALECT, SET TERM) and COMMIT are left out: the caller commits each statement.
QStringList scriptStatements(const QString& script);

// The login a database is created and filled with: the embedded engine's fixed one, or a desk's
// own login on a Firebird server.
struct DatabaseLogin {
    QString user = QString::fromLatin1(database_defaults::userName);
    QString password = QString::fromLatin1(database_defaults::password);
};

// Creates an empty database at `path` from the schema script `scriptPath` (create.sql) through
// the engine, as isql would run it: its CREATE DATABASE for `path` with `login`, then every
// definition, committed one by one. The rows the script adds (a sample buyer) are left out: the
// user registers the firm. It records `year` as the year it holds (0: the calendar's). Throws
// AppError/DbError and leaves nothing behind; an existing database at `path` is never touched.
// A local file is made under a temporary name beside `path` and takes its name only when whole,
// readable by its owner alone. On a server (`path` in the server's form, "host/port:/path") the
// server makes the file under its final name, owned by `login`'s user; one that fails half-way
// is dropped again.
void createEmptyDatabase(const QString& path, const QString& scriptPath, int year = 0,
                         const DatabaseLogin& login = {});

// Drops the database `name` (on a server: one this desk made and no one else knows yet), attached
// with `login`. "" when it is gone, else the reason.
QString dropDatabase(const QString& name, const DatabaseLogin& login);
