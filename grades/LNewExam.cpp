/*
 * Runs the new-examination dialog. It fills the school-year, term and kind lists, the
 * student-state checklist and the unit tree, and keeps the name proposal and the Create button in
 * step with the choices. On Create it refuses a name that already exists, then runs CreateExam
 * through RunWithProgress with the five step texts and keeps the returned ID in NewExamID before
 * accepting. Both buttons are disabled while the creation runs; on failure they come back and the
 * error is rethrown to the guarded handler.
 */
#include "grades/LNewExam.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/FormImages.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "grades/ExamProgress.h"
#include "grades/ExamStore.h"
#include "markkeep/base/LDml.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_LNewExam.h"

#include <QEvent>
#include <QSignalBlocker>

namespace grades {

TLNewExamF* LNewExamF = nullptr;

namespace {

// The status text of each step of the creation, by the step the work has reached.
const char* const kStepTexts[] = {"正在保存考试信息……", "正在从科目模板中导入考试科目信息……",
                                  "正在初始化任课教师信息……", "正在建立成绩表格……", "正在向成绩表中写入学生信息……"};

void fillCodes(const QSqlDatabase& data, QComboBox* combo, const QString& codeClass) {
    // The '#Keep Kind#' row of a code class is skipped. No item is preselected, so Create stays
    // disabled until the user chooses one.
    QSqlQuery q =
        db::run(data, "Select CodeValue From XCodeData where CodeTypeName = :T and CodeValue <> '#Keep Kind#'",
                {{"T", codeClass}});
    while (q.next())
        combo->addItem(q.value(0).toString());
    combo->setCurrentIndex(-1);
}

} // namespace

TLNewExamF::TLNewExamF(QWidget* parent) : FormBase(this, &LNewExamF, parent) {
    // ListView2 takes its units from the class tree, and SpeedButton1 adds the tree's selected
    // unit.
    ui->ListView2->setSourceTree(ui->TreeView1);
    for (QComboBox* combo : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            ProposeName();
            UpdateButton();
        });
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TLNewExamF::UpdateButton);
    connect(ui->ListView1, &StateCheckList::checksChanged, this, &TLNewExamF::UpdateButton);
    connect(ui->ListView2, &UnitListWidget::unitsChanged, this, &TLNewExamF::UpdateButton);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [this] { ui->ListView2->AddSelectedUnit(); });
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLNewExamF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->installEventFilter(this);
    runGuarded(this, [this] { FormCreate(); });
    // Called after FormCreate because the combos' signals were blocked while they were filled.
    UpdateButton();
}

TLNewExamF::~TLNewExamF() {
    // The class tree's per-node data is released when the window is destroyed.
    FreeTreeNodeData(ui->TreeView1);
}

void TLNewExamF::FormCreate() {
    HourglassCursor hourglass;
    ui->PageControl1->setCurrentIndex(0);
    NewExamID = -2;
    // Blocked so that filling the lists does not propose a name or update the button for every
    // item added.
    const QSignalBlocker b1(ui->ComboBox1), b2(ui->ComboBox2), b3(ui->ComboBox3);
    const int year = appclock::today().year();
    // For current year Y, the list holds eight years, from Y-4 to Y+3. Index 3 is "(Y-1)-Y".
    for (int start = year - 4; start <= year + 3; ++start)
        ui->ComboBox1->addItem(QString("%1-%2").arg(start).arg(start + 1));
    ui->ComboBox1->setCurrentIndex(3); // the fourth: the year that ends in the current one
    // Without the data module only the year list is filled, so CanCreate stays false.
    if (!markkeep::LDmlF)
        return;
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    fillCodes(connection, ui->ComboBox2, QStringLiteral("学期"));
    fillCodes(connection, ui->ComboBox3, QStringLiteral("考试类型"));
    ui->ListView1->Load(connection);
    LoadClassTree(connection, ui->TreeView1, 1);
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

bool TLNewExamF::CanCreate() const {
    // Create needs all three combos chosen, a non-blank name, at least one unit and at least one
    // checked state.
    return ui->ComboBox1->currentIndex() >= 0 && ui->ComboBox2->currentIndex() >= 0 &&
           ui->ComboBox3->currentIndex() >= 0 && !ui->Edit1->text().trimmed().isEmpty() && ui->ListView2->count() > 0 &&
           !ui->ListView1->checkedIds().isEmpty();
}

void TLNewExamF::UpdateButton() {
    ui->Button1->setEnabled(CanCreate());
}

QString TLNewExamF::ProposedName() const {
    return ui->ComboBox1->currentText() + ui->ComboBox2->currentText() + ui->ComboBox3->currentText() +
           QStringLiteral("考试");
}

void TLNewExamF::ProposeName() {
    ui->Edit1->setText(ProposedName());
}

bool TLNewExamF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Edit1 && event->type() == QEvent::FocusIn)
        ProposeName();
    return FormBase::eventFilter(watched, event);
}

void TLNewExamF::Button1Click() {
    // Checked again so that a call made while the dialog is incomplete, or without the data
    // module, does nothing.
    if (!CanCreate() || !markkeep::LDmlF)
        return;
    NewExamSetup setup;
    setup.name = ui->Edit1->text().trimmed();
    setup.academicYear = ui->ComboBox1->currentText();
    setup.term = ui->ComboBox2->currentText();
    setup.examKind = ui->ComboBox3->currentText();
    setup.states = ui->ListView1->checkedIds();
    setup.unitCodes = ui->ListView2->unitCodes();
    setup.withAddress = ui->chbxHasHomeAddress->isChecked();
    // The test uses the trimmed name, while the message shows the text as typed.
    if (ExamNameExists(markkeep::LDmlF->ADOConnTeacher(), setup.name)) {
        showInfo(this, "[" + ui->Edit1->text() + QStringLiteral("] 已存在,不能创建！"));
        return;
    }

    // The work runs on a connection of its own while this window keeps painting; the buttons wait meanwhile.
    HourglassCursor hourglass;
    ui->Button1->setEnabled(false);
    ui->Button2->setEnabled(false);
    QStringList steps;
    for (const char* text : kStepTexts)
        steps << QString::fromUtf8(text);
    int id = -2;
    // The creation runs on its own connection to the data database path. The lambda records the
    // new ID, and id stays -2 if it throws.
    try {
        RunWithProgress(ProgressSink, markkeep::LDmlF->dataDatabasePath(), steps,
                        [&](const QSqlDatabase& c, Progress& progress) { id = CreateExam(c, setup, &progress); });
    } catch (...) {
        // On failure Cancel comes back, Create follows CanCreate, and the error goes on to the
        // guarded caller.
        ui->Button2->setEnabled(true);
        UpdateButton();
        throw;
    }
    ui->Button2->setEnabled(true);
    // NewExamID changes only after a successful creation, just before accept.
    NewExamID = id;
    accept();
}

} // namespace grades
