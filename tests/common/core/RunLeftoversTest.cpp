#include "common/core/RunLeftovers.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A process id no process can have: one above the system's largest.
QString deadPid() {
    QFile max("/proc/sys/kernel/pid_max");
    return QString::number((max.open(QIODevice::ReadOnly) ? max.readAll().trimmed().toLongLong() : 4194304) + 1);
}

bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// A killed Markkeep's working tables, a killed backup's unfinished file and journal, a killed restore's copy, a
// killed transfer's private folder, a killed whole write of a layout, a settings file or the log, and the lock files
// earlier versions kept beside the settings and the layouts, with what a replacing of them killed midway left, go; what
// running copies use and everything else stays.
TEST(RunLeftovers, WhatEndedRunsLeftIsRemovedAndWhatRunningOnesUseStays) {
    QTemporaryDir dir;
    const QString dead = deadPid();
    const QString own = QString::number(QCoreApplication::applicationPid());
    const QString datas = dir.filePath("Datas/"), backups = dir.filePath("DataBakup/"), temp = dir.filePath("tmp");
    const QString system = dir.filePath("System/"), reports = dir.filePath("Reports/"), logs = dir.filePath("Temp/");
    for (const QString& folder : {datas, backups, temp, system, reports, logs})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));

    const QStringList kept{"CGradeScore3", "CGradeScore3Temp_" + own, "CGradeScore3Temp_1", "XStudentsTemp_" + dead};
    const QStringList dropped{"CGradeScore3Temp_" + dead, "cgradescore12temp_" + dead};
    {
        const QSqlDatabase data = db::createDatabase("leftovers-data", datas + "Quilldata.mdb");
        ASSERT_TRUE(data.isOpen());
        for (const QString& table : kept + dropped)
            db::run(data, "CREATE TABLE " + db::quoteName(table) + " (ID INTEGER PRIMARY KEY)");
    }
    const QStringList keptFiles{backups + "2024.mdb",
                                backups + "2025.mdb.~" + own + "-Ab3xY9",
                                datas + "Quilldata.restore.~" + own + "-Ab3xY9",
                                system + "System.Ini",
                                system + "System.Ini-lock.~quillmark-" + own + "-Ab3xY9",
                                system + "System.Ini-lock.bak",
                                system + "QKSystem.mdb-users",
                                reports + "名单.rep",
                                reports + "名单-lock",
                                reports + "名单.rep.~quillmark-" + own + "-Ab3xY9",
                                datas + "Quilldata.mdb"};
    const QStringList removedFiles{backups + "2024.mdb.~" + dead + "-Ab3xY9",
                                   backups + "2024.mdb.~" + dead + "-Ab3xY9-journal",
                                   datas + "Quilldata.restore.~" + dead + "-q1w2e3",
                                   system + "System.Ini-lock",
                                   system + "SysConfig.Ini-lock.~quillmark-" + dead + "-Ab3xY9",
                                   reports + "名单.rep-lock",
                                   reports + "名单.rep-lock.~quillmark-" + dead + "-Ab3xY9",
                                   reports + "名单.rep.~quillmark-" + dead + "-Ab3xY9",
                                   logs + "Quillmark.log.~quillmark-" + dead + "-Ab3xY9",
                                   system + "System.Ini.~quillmark-" + dead + "-Ab3xY9",
                                   temp + "/~SM~" + dead + "-z9x8c7"};
    ASSERT_TRUE(QDir().mkpath(removedFiles.last()));
    ASSERT_TRUE(touch(removedFiles.last() + "/plain.db"));
    for (const QString& file : keptFiles.mid(0, keptFiles.size() - 1) + removedFiles.mid(0, removedFiles.size() - 1))
        ASSERT_TRUE(touch(file));
    // Another clerk's link at an old lock file's name goes; what it leads to stays.
    const QString laid = system + "DBInfo.Ini-lock";
    ASSERT_TRUE(QFile::link(system + "System.Ini", laid));
    const QString folderAtLock = reports + "班级.rep-lock";
    ASSERT_TRUE(QDir().mkpath(folderAtLock));

    RemoveDeadRunsLeftovers(
        {QSqlDatabase::database("leftovers-data", false), datas, backups, QStringList{system, reports, logs}});
    EXPECT_FALSE(QFileInfo(laid).isSymLink());
    EXPECT_TRUE(QFileInfo(folderAtLock).isDir());
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);

    QStringList tables = db::tableNames(QSqlDatabase::database("leftovers-data", false), false);
    tables.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(tables, expected);
    for (const QString& file : keptFiles)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString& file : removedFiles)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    db::closeDatabase("leftovers-data");
}
