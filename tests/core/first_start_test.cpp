#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/menu_screens.h"
#include "data/database.h"
#include "data/database_creation.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/run_values.h"
#include "data/settings_file.h"
#include "data/tdata.h"
#include "support/database_fixture.h"
#include "support/recording_ui.h"
#include "support/scoped_environment.h"
#include "ui/app.h"
#include "ui/startup.h"

namespace {

QString createScript() {
    return repoDbFolder() + "/create.sql";
}

// Every row of a query as one text, its columns joined by "|".
QStringList rows(const QString& databasePath, const QString& sql) {
    Database db;
    db.attach(databasePath, TData::userName, TData::password, "UTF8");
    QStringList result;
    const std::unique_ptr<Cursor> cursor = db.open(sql, {});
    while (cursor->next()) {
        QStringList columns;
        for (int i = 0; i < cursor->fieldNames().size(); ++i)
            columns << cursor->current(i).asText().trimmed();
        result << columns.join('|');
    }
    db.rollback();
    return result;
}

// What the schema is made of: the database's page size and character set, each column with its
// type, character set and collation, each index with its columns and kind, each constraint.
QStringList schemaOf(const QString& databasePath) {
    QStringList schema = rows(
        databasePath,
        "SELECT m.mon$page_size, d.rdb$character_set_name FROM mon$database m, rdb$database d");
    schema << rows(databasePath,
                   "SELECT rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, "
                   "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_scale, "
                   "f.rdb$field_precision, f.rdb$character_set_id, "
                   "COALESCE(rf.rdb$collation_id, f.rdb$collation_id), rf.rdb$null_flag, "
                   "rf.rdb$identity_type, CAST(rf.rdb$default_source AS VARCHAR(200)), "
                   "r.rdb$relation_type "
                   "FROM rdb$relation_fields rf JOIN rdb$fields f "
                   "ON f.rdb$field_name = rf.rdb$field_source "
                   "JOIN rdb$relations r ON r.rdb$relation_name = rf.rdb$relation_name "
                   "WHERE COALESCE(rf.rdb$system_flag, 0) = 0 ORDER BY 1, 2");
    schema << rows(databasePath,
                   "SELECT i.rdb$index_name, i.rdb$relation_name, i.rdb$unique_flag, "
                   "i.rdb$index_type, s.rdb$field_name, s.rdb$field_position "
                   "FROM rdb$indices i JOIN rdb$index_segments s "
                   "ON s.rdb$index_name = i.rdb$index_name "
                   "WHERE COALESCE(i.rdb$system_flag, 0) = 0 ORDER BY 1, 6");
    schema << rows(databasePath,
                   "SELECT rdb$relation_name, rdb$constraint_type, rdb$index_name "
                   "FROM rdb$relation_constraints WHERE rdb$relation_name NOT STARTING 'RDB$' "
                   "AND rdb$relation_name NOT STARTING 'MON$' ORDER BY 1, 2, 3");
    return schema;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(FirstStart, ScriptStatementsAreReadAsIsqlReadsThem) {
    const QString script =
        "SET NAMES UTF8;\n"
        "/* a comment; with a terminator */ CREATE DATABASE 'x.fdb' PAGE_SIZE 8192;\n"
        "CREATE TABLE T (A VARCHAR(9) DEFAULT 'a;''b'); -- a line comment; too\n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 'x'; END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO T VALUES ('\"');\n"
        "  \n";
    EXPECT_EQ(scriptStatements(script),
              (QStringList{"CREATE DATABASE 'x.fdb' PAGE_SIZE 8192",
                           "CREATE TABLE T (A VARCHAR(9) DEFAULT 'a;''b')",
                           "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 'x'; END",
                           "INSERT INTO T VALUES ('\"')"}));
}

// The program makes the same database isql makes from the script, without the sample buyer,
// readable by its owner alone and with no file of its own left beside it.
TEST(FirstStart, TheEmptyDatabaseHasTheScriptsSchemaAndNoBuyer) {
    QTemporaryDir made;
    QTemporaryDir byIsql;
    const QString path = made.path() + "/termaro.fdb";
    createEmptyDatabase(path, createScript());
    createDatabase(byIsql.path(), false);

    EXPECT_EQ(filesIn(made.path()), QStringList{"termaro.fdb"});
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QStringList schema = schemaOf(path);
    EXPECT_EQ(schema, schemaOf(byIsql.path() + "/termaro.fdb"));
    EXPECT_EQ(schema.first(), "8192|WIN1250");
    EXPECT_EQ(rows(path, "SELECT COUNT(*) FROM atvevo"), QStringList{"0"});
    EXPECT_EQ(rows(byIsql.path() + "/termaro.fdb", "SELECT COUNT(*) FROM atvevo"),
              QStringList{"1"});
}

// A script that fails half-way, a missing script, or a database already there: an error, and
// the folder as it was.
TEST(FirstStart, AFailedCreationLeavesTheFolderAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/termaro.fdb";
    writeFile(folder.path() + "/broken.sql",
              "CREATE DATABASE 'termaro.fdb' DEFAULT CHARACTER SET WIN1250;\n"
              "CREATE TABLE A (X INTEGER);\n"
              "CREATE TABLE B (Y NO_SUCH_TYPE);\n");
    EXPECT_THROW(createEmptyDatabase(path, folder.path() + "/broken.sql"), DbError);
    EXPECT_EQ(filesIn(folder.path()), QStringList{"broken.sql"});
    EXPECT_THROW(createEmptyDatabase(path, folder.path() + "/none.sql"), AppError);
    EXPECT_EQ(filesIn(folder.path()), QStringList{"broken.sql"});

    writeFile(path, "the year's data");
    EXPECT_THROW(createEmptyDatabase(path, createScript()), AppError);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the year's data");
}

// An installed program in a working folder without a database asks; No ends it with nothing
// written, Yes creates the database and starts, and the firm is registered first.
TEST(FirstStart, AnInstalledProgramOffersTheEmptyDatabaseThenTheNewBuyer) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString question = "Ebben a munkakönyvtárban még nincs adatbázis:\r" +
                             QDir::currentPath() +
                             "\r\rLétrehozzam az üres adatbázist? (Nem: a program bezárul.)";
    {
        RecordingUi ui;
        ui.answers = {false};
        EXPECT_EQ(startProgram(ui, true, createScript()), nullptr);
        EXPECT_EQ(ui.messages, QStringList{question});
        EXPECT_TRUE(filesIn(folder.path()).isEmpty());
    }
    {
        RecordingUi ui;
        ui.answers = {true};
        std::unique_ptr<App> app = startProgram(ui, true, createScript());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(ui.messages, QStringList{question});
        EXPECT_TRUE(QFileInfo::exists(folder.path() + "/termaro.fdb"));

        // The new-buyer screen opens over the buyer selection, once that is up.
        QStringList shown;
        ui.onModal["TForm18"] = [](QDialog&) {
            QCoreApplication::processEvents();
            return int(QDialog::Rejected);
        };
        ui.onModal["TForm45"] = [&shown](QDialog& d) {
            shown << d.parentWidget()->objectName() +
                         (d.parentWidget()->isVisible() ? " shown" : " hidden");
            return int(QDialog::Rejected);
        };
        openFirstBuyer(*app);
        EXPECT_EQ(shown, QStringList{"TForm18 shown"});

        // With a buyer registered, later starts go straight to the main window.
        app->data().database().execute(
            "INSERT INTO atvevo (v_akod, v_neve) VALUES ('1', 'Alföldi Termény Bt.')", {});
        app->data().commit();
        shown.clear();
        openFirstBuyer(*app);
        EXPECT_TRUE(shown.isEmpty());
    }
    {
        // Later starts ask nothing.
        RecordingUi ui;
        EXPECT_NE(startProgram(ui, true, createScript()), nullptr);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    QDir::setCurrent(previous);
}

// The settings files the program reads beside itself live in the working folder, under the
// same names, when the program's folder cannot be written (/usr/bin); the installed samples
// are copied there once.
TEST(FirstStart, SettingsOfAnInstalledProgramLiveInTheWorkingFolder) {
    QTemporaryDir scratch;
    RunValues run;
    run.workFolder = scratch.path() + "/work";
    run.programFile = scratch.path() + "/termaro";
    EXPECT_EQ(settings::besideProgram(run, "form9.ini"), scratch.path() + "/termaroform9.ini");
    run.programFile = "/no-such-folder-for-termaro/termaro";
    EXPECT_EQ(settings::besideProgram(run, "form9.ini"), run.workFolder + "/form9.ini");

    QDir(scratch.path()).mkpath("share");
    QDir(scratch.path()).mkpath("work");
    writeFile(scratch.path() + "/share/form9.ini", "[Form9]\r\nEdit14Visible=1\r\n");
    writeFile(scratch.path() + "/share/form10.ini", "[Form10]\r\nEdit8Text=7\r\n");
    writeFile(run.workFolder + "/form10.ini", "[Form10]\r\nEdit8Text=12\r\n");
    copyMissingSettingsSamples(run.workFolder, scratch.path() + "/share", run.programFile);
    EXPECT_EQ(settings::readSection(run.workFolder + "/form9.ini", "Form9").at("edit14visible"),
              "1");
    EXPECT_EQ(settings::readSection(run.workFolder + "/form10.ini", "Form10").at("edit8text"),
              "12");  // the user's own stays

    // A build tree's program works where it was started unless TERMARO_WORK says otherwise;
    // a new working folder is made private.
    {
        ScopedEnvironment unset("TERMARO_WORK", QString());
        EXPECT_EQ(programWorkFolder(), QDir::currentPath());
    }
    ScopedEnvironment work("TERMARO_WORK", scratch.path() + "/new/TERMARO");
    EXPECT_EQ(programWorkFolder(), scratch.path() + "/new/TERMARO");
    const QString previous = QDir::currentPath();
    EXPECT_EQ(enterWorkFolder(programWorkFolder()), "");
    EXPECT_EQ(QDir::currentPath(), scratch.path() + "/new/TERMARO");
    EXPECT_EQ(QFileInfo(scratch.path() + "/new/TERMARO").permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                  QFile::WriteUser | QFile::ExeUser);
    QDir::setCurrent(previous);
    writeFile(scratch.path() + "/plain-file", "x");
    EXPECT_EQ(enterWorkFolder(scratch.path() + "/plain-file/TERMARO"),
              "A munkakönyvtár nem hozható létre: " + scratch.path() + "/plain-file/TERMARO");
}
