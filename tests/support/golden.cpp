/*
 * Golden files are found under tests/ in the source folder fixed at build time.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString goldenPath(const QString& path) {
    return QStringLiteral(TERMARO_SOURCE_DIR "/tests/") + path;
}
}  // namespace

QString goldenText(const QString& path) {
    QFile file(goldenPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing golden file " << file.fileName().toStdString();
        // The failure is non-fatal; the empty text then fails the comparison unless the output is
        // empty too.
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void expectGolden(const QString& actual, const QString& path) {
    // Only the value 1 writes; an unset or non-numeric value reads as 0, so the run compares.
    if (qEnvironmentVariableIntValue("TERMARO_WRITE_GOLDEN") == 1) {
        QFile file(goldenPath(path));
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
        file.write(actual.toUtf8());
        // Writing skips the comparison, so such a run passes whatever the output.
        return;
    }
    EXPECT_EQ(actual.toStdString(), goldenText(path).toStdString()) << path.toStdString();
}
