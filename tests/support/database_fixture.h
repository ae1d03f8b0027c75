#pragma once

#include <QString>

// The databases the build makes once: db/create.sql, with db/demo.sql added, and db/create_old.sql
// (an older version's database, for the upgrades).
enum class TestDatabase { Empty, Demo, Older };

// The repository's db/ folder.
QString repoDbFolder();
// Puts a fresh termaro.fdb of that kind into `folder`: a copy of the database the build made
// once; throws on failure.
void createDatabase(const QString& folder, TestDatabase kind);
inline void createDatabase(const QString& folder, bool withDemo) {
    createDatabase(folder, withDemo ? TestDatabase::Demo : TestDatabase::Empty);
}
// Runs an SQL script with isql-fb against folder/termaro.fdb.
void runSqlScript(const QString& folder, const QString& script);
