// An examination in use by one program: the exam centre's while it is open, an import's or a deletion's while it runs.
#pragma once

#include "platform/DatabaseUse.h"

#include <QString>
#include <memory>

class QWidget;

namespace grades {

// The use of an examination by this program while the object lives. The exam centre holds it while the examination
// is open on a tab, a score import, a transfer-in and a deletion while they write, so that no other program saves,
// imports or deletes over the scores meanwhile. It is a lock beside the data database that the system drops with the
// process, however the process ends. Where the lock file cannot be used, the examination goes unmarked, as the
// database does then.
class ExamUse {
public:
    ExamUse(const QString& dataPath, int examId);

    bool isHeld() const { return use_.isHeld(); }
    // True while another program uses the examination: holder() names it ("" when it could not be found).
    bool usedElsewhere() const { return !use_.isHeld() && use_.error().isEmpty(); }
    QString holder() const { return holder_; }
    // Why the lock file could not be used ("" when it could).
    QString error() const { return use_.error(); }

private:
    database_use::RecordUse use_;
    QString holder_;
};

// What a tab of an examination another program uses shows and answers to a change: that it is read-only here and
// who has it.
QString examReadOnlyText(const QString& examName, const QString& holder);
// The refusal of work on an examination another program uses; action: what is refused ("导入数据").
QString examInUseRefusal(const QString& examName, const QString& action, const QString& holder);

// The use of an examination of the data database at dataPath, held here or found held by another program. Where the
// lock file cannot be used, the cause is written to the error log and the examination goes unmarked.
std::unique_ptr<ExamUse> markExamUse(QWidget* parent, const QString& dataPath, int examId);

// Takes the use of an examination of the data database at dataPath for work that writes its scores. While another
// program uses it the work is refused: the refusal naming that program is shown over parent and written to the error
// log, and nothing is returned. Where the lock file cannot be used, the cause is written to the error log and the
// work goes on unmarked.
std::unique_ptr<ExamUse> takeExamUse(QWidget* parent, const QString& dataPath, int examId, const QString& examName,
                                     const QString& action);

} // namespace grades
