/*
 * Runs the movement wizard. Both date pickers start at appclock::today and accept whole typed
 * dates. Execute insists that the end date comes strictly after the start date, then runs
 * buildExceptDtlTotal on the chosen units and the range.
 */
#include "cards/LTExceptDtl.h"

#include "cards/TotalKinds.h"
#include "cards/UnitSelection.h"
#include "common/core/WholeDateTyping.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include "ui_LTExceptDtl.h"

namespace {
const char* const kEndNotLater = "结束日期应该大于开始日期！";
} // namespace

TLTExceptDtlF::TLTExceptDtlF(TTotalsFrame* centre) : FormBase(this, nullptr, centre) {
    setupWizard();
    ui->DateTimePicker1->setDate(appclock::today());
    ui->DateTimePicker2->setDate(appclock::today());
    takeWholeTypedDates(ui->DateTimePicker1);
    takeWholeTypedDates(ui->DateTimePicker2);
}

TLTExceptDtlF::~TLTExceptDtlF() = default;

void TLTExceptDtlF::ExecuteClick() {
    const QDate from = ui->DateTimePicker1->date();
    const QDate to = ui->DateTimePicker2->date();
    // Equal dates are refused too, so the untouched pickers, both on today, always give this
    // message.
    if (to <= from) {
        showInfo(this, QString::fromUtf8(kEndNotLater));
        return;
    }
    const QList<TotalUnit> chosen = units()->units();
    runTotal(QStringLiteral("学生异动情况统计表"),
             [chosen, from, to](const QSqlDatabase& connection, Progress& progress) {
                 return buildExceptDtlTotal(connection, chosen, from, to, progress);
             });
}
