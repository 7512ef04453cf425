/*
 * Lists the examinations as choices for where the register's exam numbers come from and, on OK,
 * writes the numbers from the chosen examination's score table. FormCreate fills the combo box and
 * the parallel ExamIDs and GradeTableNames lists, each with a blank first, so one combo index
 * addresses all three. SetExamName marks the starting choice, and Button1Click writes only when
 * the choice differs from it.
 */
#include "grades/DSetExamNum.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "grades/ExamProgress.h"
#include "grades/SignStore.h"
#include "markkeep/base/LDml.h"
#include "ui_DSetExamNum.h"

namespace grades {

TDSetExamNumF* DSetExamNumF = nullptr;

TDSetExamNumF::TDSetExamNumF(QWidget* parent) : FormBase(this, &DSetExamNumF, parent) {
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDSetExamNumF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    runGuarded(this, [this] { FormCreate(); });
}

TDSetExamNumF::~TDSetExamNumF() = default;

void TDSetExamNumF::FormCreate() {
    // The blank at index 0 has ID -1 and a blank table name, which keeps the three lists aligned.
    ui->ComboBox1->addItem(QStringLiteral(" "));
    GradeTableNames << QStringLiteral(" ");
    ExamIDs << -1;
    if (!markkeep::LDmlF)
        return;
    QSqlQuery q = db::run(markkeep::LDmlF->ADOConnTeacher(), "SELECT ID, ExamName, GradeTableName FROM CExam");
    while (q.next()) {
        ExamIDs << q.value(0).toInt();
        ui->ComboBox1->addItem(q.value(1).toString().trimmed());
        GradeTableNames << q.value(2).toString().trimmed();
    }
}

void TDSetExamNumF::SetExamName(const QString& name) {
    // findText gives -1 when no entry matches exactly, so the combo box then shows no selection
    // and InitialIndex stays -1.
    InitialIndex = ui->ComboBox1->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->ComboBox1->setCurrentIndex(InitialIndex);
}

void TDSetExamNumF::Button1Click() {
    const int index = ui->ComboBox1->currentIndex();
    // An unchanged choice writes nothing. For example, a register that opened at index 2 and is
    // left there simply closes. In every case the dialog accepts at the end.
    if (index != InitialIndex && index >= 0 && markkeep::LDmlF) {
        HourglassCursor hourglass;
        ui->Button1->setEnabled(false);
        const int examId = ExamIDs.value(index, -1);
        const QString table = GradeTableNames.value(index);
        const QString examName = ui->ComboBox1->currentText();
        const QStringList steps = {QStringLiteral("正在生成学生考号……")};
        try {
            RunWithProgress(ProgressSink, markkeep::LDmlF->dataDatabasePath(), steps,
                            [&](const QSqlDatabase& c, Progress&) {
                                SetSignExamNumbers(c, CurrentSignID, examId, table, examName);
                            });
        } catch (...) {
            ui->Button1->setEnabled(true);
            throw;
        }
        Written = true;
        // Only a real examination reports to the status line; the run for the blank entry (ID -1)
        // says nothing.
        if (ProgressSink && examId >= 0)
            ProgressSink->ShowStatus(QStringLiteral("学生考号生成完毕。"));
    }
    accept();
}

} // namespace grades
