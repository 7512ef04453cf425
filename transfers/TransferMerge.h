// Merging a student transfer file into the data database, unit by unit and student by student.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>

// Merging a student transfer file into the local data database. Units are matched by UnitCode, students by
// StudentNo within their class and journal rows by class, number and date; every row added gets a local ID of its
// own. Each student is merged in one transaction (his row, his card and health rows, his journal rows), so a
// failure never leaves a student half-written; each unit added comes with its number rules in one transaction.
namespace transfers {

struct MergeOptions {
    bool photos = false; // the photos, when the file holds any
    bool cards = false;  // the four student-card tables
    bool health = false; // the health table
};

// What the merge asks and tells. ask: a Yes/No question, true on Yes (a missing hook answers Yes). log: a line of
// the result log with its image. progress: the class being merged, the student's position and the class's count.
struct MergeHooks {
    std::function<bool(const QString&)> ask;
    std::function<void(const QString&, int)> log;
    std::function<void(const QString&, int, int)> progress;
};

// A student's class (the file's UnitCode, letter case folded) and number: the identity of a change entry.
using StudentKey = QPair<QString, QString>;
StudentKey studentKey(const QString& unitCode, const QString& studentNo);

// One entry of the check-mode change list.
struct StudentChange {
    QString text;
    QString unitCode; // the class's UnitCode in the file
    QString studentNo;
    int image = 1; // 0 male, 2 female, 1 otherwise
    bool checked = true;
};

// How the file's tree is placed in the local one: -1 as it is, 0 below the local root, 1 one level up; rootCode is
// the local root's UnitCode. Roots are the first level-1 rows (lowest ID) of each side.
int CompareRootUnits(const QSqlDatabase& file, const QSqlDatabase& local, QString* rootCode);

class TransferMerge {
public:
    TransferMerge(const QSqlDatabase& local, const QSqlDatabase& file, const MergeOptions& options);
    ~TransferMerge();

    // The direct merge: every unit of the file, a question per changed, new-with-history, returning or leaving
    // student, a log line per outcome. Returns whether any log line was written.
    void mergeDirect(const MergeHooks& hooks);

    // The changes the file would bring, class by class, for the check mode.
    QList<StudentChange> buildChangeList(const MergeHooks& hooks = {});

    // The check-mode merge: only the units whose UnitCode is among units (letter case ignored) and only the
    // students among students; no questions.
    void mergeSelected(const QSet<QString>& units, const QSet<StudentKey>& students, const MergeHooks& hooks = {});

private:
    void mergeDirectBatched(const MergeHooks& hooks);
    void mergeSelectedBatched(const QSet<QString>& units, const QSet<StudentKey>& students, const MergeHooks& hooks);

    struct Private;
    Private* d;
};

} // namespace transfers
