/*
 * Decides where a movement runs and shows its log. With no data module, the run uses a
 * default-constructed database. With up to twenty students, it runs directly on the teacher
 * connection. With more, it runs inside runLongWork on a worker connection opened from the data
 * database path, passing progress. showRunLog copies each log line into a process-info window and
 * shows it modally.
 */
#include "movements/MovementBatch.h"

#include "common/core/LongWork.h"
#include "common/dbtools/DProcessInfo.h"
#include "rollkeep/base/LDml.h"

namespace {
// Up to this many students a run is over before a progress window could show.
constexpr int kStudentsAtOnce = 20;
} // namespace

movement::RunResult runMovementBatch(QWidget* owner, const movement::MovementRecord& record,
                                     const movement::RunInput& input) {
    rollkeep::TLDmlF* dml = rollkeep::LDmlF;
    if (!dml)
        return movement::runMovement(QSqlDatabase(), record, input);
    if (input.students.size() <= kStudentsAtOnce)
        return movement::runMovement(dml->ADOConnTeacher(), record, input);
    movement::RunResult result;
    const QString path = dml->dataDatabasePath();
    // The start text takes the student count: 35 students fill %1 with 35. With no start text, the
    // progress window gets an empty text.
    const QString text = record.texts.start.isEmpty() ? QString() : record.texts.start.arg(input.students.size());
    runLongWork(owner, text, [&](Progress& progress) {
        // Opened afresh on the worker thread, because a Qt database connection may be used only
        // from the thread that created it.
        WorkerConnection connection(path);
        // result is captured by reference and returned once runLongWork returns.
        result = movement::runMovement(connection.database(), record, input, &progress);
    });
    return result;
}

void showRunLog(QWidget* owner, const movement::RunResult& result) {
    TDProcessInfoF log(owner);
    for (const movement::LogLine& line : result.lines)
        log.addLine(line.text, line.image);
    log.exec();
}
