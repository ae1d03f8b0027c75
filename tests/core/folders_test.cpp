// Folders the program makes for files with personal data: asked for, owner-only, and an existing
// folder's mode left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/recording_ui.h"
#include "ui/folders.h"

namespace {

// Keeps the permission and special bits from stat. A failed stat gives -1, so a missing folder
// never matches an expected mode.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The umask most systems give, which would leave a new folder readable by everyone.
class CommonUmask {
public:
    // Sets 022 and keeps the old mask for the destructor. Owner-only results then cannot come from
    // a strict umask already in force.
    CommonUmask() : m_previous(::umask(022)) {}
    ~CommonUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

TEST(Folders, FolderReadyAsksAndMakesEveryMissingFolderOwnerOnly) {
    CommonUmask umask;
    QTemporaryDir root;
    // Root is set to 0755 so a later check can show that creating folders below it leaves its mode
    // unchanged.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // Two levels are missing, so both the parent and the child must be made.
    const QString folder = root.path() + "/termaro/ment";
    RecordingUi ui;

    // Answering no: the question is shown once and nothing is created.
    ui.answers = {false};
    EXPECT_FALSE(folderReady(ui, folder));
    EXPECT_EQ(ui.messages, QStringList{"Nincs ilyen könyvtár: " + folder + "\nLétrehozzam?"});
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/termaro"));

    ui.messages.clear();
    EXPECT_TRUE(folderReady(ui, folder));
    EXPECT_EQ(ui.messages, QStringList{"Nincs ilyen könyvtár: " + folder + "\nLétrehozzam?"});
    // Under umask 022 a plain mkdir would give 0755; both new levels get 0700.
    EXPECT_EQ(modeOf(root.path() + "/termaro"), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(root.path()), 0755) << "an existing folder keeps its mode";

    // An existing folder is ready without a question and keeps its mode.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup);
    // The folder was set to 0750 by hand, so keeping it shows an existing folder is not re-moded.
    ui.messages.clear();
    EXPECT_TRUE(folderReady(ui, folder));
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(modeOf(folder), 0750);
}

TEST(Folders, AFolderThatCannotBeMadeIsNamed) {
    QTemporaryDir root;
    // A plain file named ment blocks that folder and any folder under it.
    QFile blocker(root.path() + "/ment");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString& folder : {root.path() + "/ment", root.path() + "/ment/2026"}) {
        SCOPED_TRACE(folder.toStdString());
        RecordingUi ui;
        EXPECT_FALSE(folderReady(ui, folder));
        // After the question comes a second message naming the exact path that failed.
        EXPECT_EQ(ui.messages, (QStringList{"Nincs ilyen könyvtár: " + folder + "\nLétrehozzam?",
                                            "A könyvtár nem hozható létre: " + folder}));
        EXPECT_FALSE(makePrivateFolder(folder));
    }
    // Failing neither removes nor replaces the blocking file.
    EXPECT_TRUE(QFileInfo(root.path() + "/ment").isFile());
}

TEST(Folders, MakePrivateFolderTakesARelativePathAndAnExistingFolder) {
    CommonUmask umask;
    QTemporaryDir root;
    const QString previous = QDir::currentPath();
    // The relative path resolves against the current folder, which is restored right after the
    // call.
    QDir::setCurrent(root.path());
    EXPECT_TRUE(makePrivateFolder("12/.rejtett"));
    QDir::setCurrent(previous);
    EXPECT_EQ(modeOf(root.path() + "/12"), 0700);
    EXPECT_EQ(modeOf(root.path() + "/12/.rejtett"), 0700);
    // A trailing slash and an already existing folder both count as success.
    EXPECT_TRUE(makePrivateFolder(root.path() + "/12/"));
    EXPECT_TRUE(makePrivateFolder(root.path()));
}

}  // namespace
