/*
 * Wraps a record lock on one examination and builds the messages shown when another program holds
 * it. markExamUse takes the lock and logs why when the lock file cannot be used. takeExamUse also
 * refuses work on an examination held elsewhere: it shows and logs the refusal and returns null.
 */
#include "grades/ExamUse.h"

#include "common/core/ProgramTitles.h"
#include "platform/Dialogs.h"
#include "platform/ErrorLog.h"

namespace grades {

namespace {

// The holder's line of a message, with the blank line after it; nothing when the holder is not known.
QString holderLines(const QString& holder) {
    // \r\r ends the holder's line and leaves a blank line before the next sentence.
    return holder.isEmpty() ? QString() : holder + QStringLiteral("\r\r");
}

} // namespace

ExamUse::ExamUse(const QString& dataPath, int examId) : use_(dataPath, examId) {
    // The holder's name is looked up only when another program holds the lock and its holder id is
    // nonzero; otherwise holder_ stays empty.
    if (usedElsewhere() && use_.holder() != 0)
        holder_ = holderName(use_.holder());
}

QString examReadOnlyText(const QString& examName, const QString& holder) {
    return QStringLiteral("考试 [") + examName + QStringLiteral("] 正在其他程序中打开，这里只能查看，不能修改！\r\r") +
           holderLines(holder) + QStringLiteral("请在该程序关闭这个考试以后，在这里关闭并重新打开它。");
}

QString examInUseRefusal(const QString& examName, const QString& action, const QString& holder) {
    return QStringLiteral("考试 [") + examName + QStringLiteral("] 正在其他程序中打开，不能") + action +
           QStringLiteral("！\r\r") + holderLines(holder) + QStringLiteral("请先在该程序中关闭这个考试，然后重试。");
}

std::unique_ptr<ExamUse> markExamUse(QWidget* parent, const QString& dataPath, int examId) {
    auto use = std::make_unique<ExamUse>(dataPath, examId);
    // Held here and held elsewhere are both expected; the case left is a lock file that could not
    // be used.
    if (!use->isHeld() && !use->usedElsewhere())
        error_log::write(parent, QStringLiteral("examination %1 not marked in use").arg(examId), use->error());
    return use;
}

std::unique_ptr<ExamUse> takeExamUse(QWidget* parent, const QString& dataPath, int examId, const QString& examName,
                                     const QString& action) {
    auto use = markExamUse(parent, dataPath, examId);
    // Held here, or unmarked after a lock-file error, the work goes on with this object.
    if (!use->usedElsewhere())
        return use;
    showFailure(parent, examInUseRefusal(examName, action, use->holder()),
                QStringLiteral("examination %1 is in use by another process").arg(examId));
    return nullptr;
}

} // namespace grades
