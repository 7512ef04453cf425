/*
 * A three-page wizard that gives exam numbers to the students of chosen units in the working table
 * it was opened for. Units are picked from the class tree, then one of six orders is chosen, and
 * score orders also need an earlier examination and subject. The last page takes a fixed part and
 * the length of a variable part. ExecuteClick checks these lengths and the row count, asks for
 * confirmation, then runs GenerateExamNumbers on its own connection while events go on, reporting
 * through ProgressSink. On success it sets NumbersGenerated and accepts.
 */
#include "grades/LExamNum.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "grades/ExamProgress.h"
#include "grades/ExamStore.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "platform/Gb2312.h"
#include "ui_LExamNum.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace grades {

TLExamNumF* LExamNumF = nullptr;

namespace {

// Values are the page indices of PageControl1, which ShowPage and NextClick pass straight to
// setCurrentIndex.
enum Page { Units, Order, Rule };

// Without LDmlF this returns a default, unopened database; callers check isOpen and stop.
QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

// True only for a key press of Return or the keypad Enter.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TLExamNumF::TLExamNumF(QWidget* parent) : TLExamNumF(parent, &LExamNumF) {}

// Enter on Edit1, Edit2 and BtnExecute is caught by eventFilter. Every unit, text or order change
// re-runs UpdateButtons.
TLExamNumF::TLExamNumF(QWidget* parent, TLExamNumF** instance) : FormBase(this, instance, parent) {
    ui->ListView1->setSourceTree(ui->TreeView1);
    // Digits and dots can be typed, but ExecuteClick's toInt refuses a value such as "3.5".
    ui->Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), ui->Edit2));
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);
    ui->BtnExecute->installEventFilter(this);
    connect(ui->ListView1, &UnitListWidget::unitsChanged, this, &TLExamNumF::UpdateButtons);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TLExamNumF::UpdateButtons);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TLExamNumF::UpdateButtons);
    for (QRadioButton* radio :
         {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4, ui->RadioButton5, ui->RadioButton6})
        connect(radio, &QRadioButton::toggled, this, &TLExamNumF::UpdateButtons);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [this] { ui->ListView1->AddSelectedUnit(); });
    connectGuarded(ui->ComboBox1, &QComboBox::activated, this, &TLExamNumF::ExamChosen);
    connectGuarded(ui->BtnPrior, &QPushButton::clicked, this, &TLExamNumF::PriorClick);
    connectGuarded(ui->BtnNext, &QPushButton::clicked, this, &TLExamNumF::NextClick);
    connectGuarded(ui->BtnExecute, &QPushButton::clicked, this, &TLExamNumF::ExecuteClick);
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    runGuarded(this, [this] { FormCreate(); });
    ShowPage(Units);
}

TLExamNumF::~TLExamNumF() {
    FreeTreeNodeData(ui->TreeView1);
}

void TLExamNumF::FormCreate() {
    const QSqlDatabase connection = dataConnection();
    // With no connection the tree stays empty, so no unit can be added and Next stays disabled.
    if (!connection.isOpen())
        return;
    HourglassCursor hourglass;
    LoadClassTree(connection, ui->TreeView1, 1);
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
}

NumberingTarget TLExamNumF::Target() const {
    return WorkingTableTarget(WorkingTable);
}

int TLExamNumF::ExcludedExamId() const {
    return Exam.ID;
}

// RadioButton1 to RadioButton6 map in order to NumberOrder 0 to 5; with none checked the order
// falls back to StudentNoAscending.
NumberOrder TLExamNumF::ChosenOrder() const {
    const QRadioButton* radios[] = {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3,
                                    ui->RadioButton4, ui->RadioButton5, ui->RadioButton6};
    for (int i = 0; i < 6; ++i)
        if (radios[i]->isChecked())
            return NumberOrder(i);
    return NumberOrder::StudentNoAscending;
}

// Prior is hidden on the first page and Next on the last; Execute appears only on Rule.
void TLExamNumF::ShowPage(int page) {
    ui->PageControl1->setCurrentIndex(page);
    ui->BtnPrior->setVisible(page != Units);
    ui->BtnNext->setVisible(page != Rule);
    ui->BtnExecute->setVisible(page == Rule);
    UpdateButtons();
    if (page == Rule)
        ui->Edit1->setFocus();
}

void TLExamNumF::UpdateButtons() {
    const bool scoreOrder =
        ChosenOrder() == NumberOrder::ScoreAscending || ChosenOrder() == NumberOrder::ScoreDescending;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Label5, ui->Label6, ui->ComboBox1, ui->ComboBox2})
        w->setEnabled(scoreOrder);
    // Next is always enabled off the Units page; on it, at least one unit must be listed.
    ui->BtnNext->setEnabled(ui->PageControl1->currentIndex() != Units || ui->ListView1->count() > 0);
    ui->BtnExecute->setEnabled(!ui->Edit1->text().trimmed().isEmpty() && !ui->Edit2->text().trimmed().isEmpty());
}

void TLExamNumF::PriorClick() {
    // std::max keeps Prior on the first page from going below index 0.
    ShowPage(std::max(0, ui->PageControl1->currentIndex() - 1));
}

void TLExamNumF::NextClick() {
    // Rule has no case because Next is hidden there.
    switch (ui->PageControl1->currentIndex()) {
    case Units:
        if (ui->ListView1->count() == 0)
            return;
        LoadExams();
        ShowPage(Order);
        return;
    case Order:
        // Both combo boxes are left at index -1 after filling, so -1 means the clerk has not
        // chosen yet.
        if ((ChosenOrder() == NumberOrder::ScoreAscending || ChosenOrder() == NumberOrder::ScoreDescending) &&
            (ui->ComboBox1->currentIndex() < 0 || ui->ComboBox2->currentIndex() < 0)) {
            showInfo(this, QStringLiteral("如果要按某次考试某科目成绩生成考号，请选择考试及科目！"));
            return;
        }
        ShowPage(Rule);
        return;
    }
}

void TLExamNumF::LoadExams() {
    // Exams load once per dialog. The flag is set before the connection check, so a load that
    // found no connection is not retried.
    if (examsLoaded_)
        return;
    examsLoaded_ = true;
    const QSqlDatabase connection = dataConnection();
    if (!connection.isOpen())
        return;
    const QSignalBlocker blocker(ui->ComboBox1);
    // The examination being numbered (Exam.ID) is left out of the score sources.
    QSqlQuery q = db::run(connection, "SELECT ID, ExamName FROM CExam WHERE ID <> :Excluded ORDER BY ID",
                          {{"Excluded", ExcludedExamId()}});
    while (q.next()) {
        // examIds_ runs parallel to ComboBox1's items, index for index.
        examIds_ << q.value(0).toInt();
        ui->ComboBox1->addItem(q.value(1).toString().trimmed());
    }
    ui->ComboBox1->setCurrentIndex(-1);
}

void TLExamNumF::ExamChosen() {
    // Cleared first, so an index with no matching ID leaves no subjects from an earlier choice.
    ui->ComboBox2->clear();
    const int index = ui->ComboBox1->currentIndex();
    if (index < 0 || index >= examIds_.size())
        return;
    QSqlQuery q = db::run(dataConnection(),
                          "SELECT SubjectName_c FROM CSubjects WHERE SubjectKind = 0 AND ExamID = :ID "
                          "ORDER BY SubjectIndex",
                          {{"ID", examIds_[index]}});
    while (q.next())
        ui->ComboBox2->addItem(q.value(0).toString());
    ui->ComboBox2->setCurrentIndex(-1);
}

NumberingSetup TLExamNumF::Setup(int length) const {
    NumberingSetup setup;
    setup.order = ChosenOrder();
    setup.unitCodes = ui->ListView1->unitCodes();
    setup.fixedPart = ui->Edit1->text();
    setup.variableLength = length;
    if (setup.order == NumberOrder::ScoreAscending || setup.order == NumberOrder::ScoreDescending) {
        // With no exam chosen, value(-1, -2) gives -2.
        setup.scoreExamId = examIds_.value(ui->ComboBox1->currentIndex(), -2);
        setup.scoreSubject = ui->ComboBox2->currentText();
    }
    // A seed is drawn only for the Random order.
    if (setup.order == NumberOrder::Random)
        setup.seed = NextNumberingSeed();
    return setup;
}

void TLExamNumF::ExecuteClick() {
    if (!markkeep::LDmlF)
        return;
    bool isNumber = false;
    const int length = ui->Edit2->text().toInt(&isNumber);
    // An empty or non-integer text, or a negative length, is refused before anything is counted.
    if (!isNumber || length < 0) {
        showInfo(this, QStringLiteral("可变部分长度设置有误！"));
        ui->Edit2->setFocus();
        return;
    }
    // The fixed part counts as typed: its blanks are written into every number.
    if (gb2312::byteLength(ui->Edit1->text()) + length > kExamNumberBytes) {
        showInfo(this, QStringLiteral("固定部分的长度加上可变部分长度不能大于15！"));
        ui->Edit1->setFocus();
        return;
    }
    const NumberingSetup setup = Setup(length);
    const NumberingTarget target = Target();
    const auto refuseTooLong = [this] {
        showInfo(this, QStringLiteral("学生人数超出了可变部分长度所能编排的数量，考号将长于15位！请缩短固定部分。"));
        ui->Edit1->setFocus();
    };
    // The first check only adds the lengths. For example, a fixed part "考场A" is 5 GB2312 bytes,
    // and with length 10 that makes 15, which passes. This check builds the longest number the
    // counted rows need and refuses it when that number is over the limit.
    if (LongestExamNumber(setup.fixedPart, length, CountNumberedRows(dataConnection(), target, setup.unitCodes)) >
        kExamNumberBytes) {
        refuseTooLong();
        return;
    }
    if (!askYesNo(this, QStringLiteral("您真的要按此设置生成考号吗？")))
        return;

    HourglassCursor hourglass;
    // While running_ is set, reject does nothing and Cancel is disabled, so the dialog cannot
    // close under the worker.
    running_ = true;
    ui->BtnExecute->setEnabled(false);
    ui->BtnPrior->setEnabled(false);
    ui->BtnCancel->setEnabled(false);
    if (ProgressSink) {
        ProgressSink->ShowStatus(QStringLiteral("正在生成学生考号……"));
        // A zero maximum stands until the worker reports one; the progress callback forwards only
        // reports whose maximum is positive.
        ProgressSink->ShowProgress(0, 0);
    }
    const auto finish = [this] {
        running_ = false;
        if (ProgressSink)
            ProgressSink->HideProgress();
        ui->BtnPrior->setEnabled(true);
        ui->BtnCancel->setEnabled(true);
        UpdateButtons();
    };
    NumberingResult result;
    // A throw first restores the buttons and ProgressSink through finish, then goes on to the
    // caller.
    try {
        const QString path = markkeep::LDmlF->dataDatabasePath();
        // The worker opens its own connection from the data database path. It writes result by
        // reference, and result is read only after runWhileHandlingEvents returns.
        runWhileHandlingEvents(
            [&](Progress& progress) {
                RunOnOwnConnection(
                    path, [&](const QSqlDatabase& c) { result = GenerateExamNumbers(c, target, setup, &progress); });
            },
            [this](const Progress& progress) {
                if (ProgressSink && progress.maximum() > 0)
                    ProgressSink->ShowProgress(progress.value(), progress.maximum());
            });
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (result.tooLong) {
        // Rows came in since the count: still nothing was written.
        if (ProgressSink)
            ProgressSink->ShowStatus(QString());
        refuseTooLong();
        return;
    }
    if (ProgressSink)
        ProgressSink->ShowStatus(QStringLiteral("学生考号生成完毕。"));
    // The caller reads this flag after the dialog is accepted.
    NumbersGenerated = true;
    showInfo(this, QStringLiteral("学生考号生成完成！"));
    accept();
}

void TLExamNumF::reject() {
    // Escape, the close button and Cancel are all ignored while numbers are being generated.
    if (!running_)
        FormBase::reject();
}

bool TLExamNumF::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the focused Execute button clicks it and is consumed.
    if (watched == ui->BtnExecute && isEnter(event)) {
        ui->BtnExecute->click();
        return true;
    }
    // Enter moves from Edit1 to Edit2, and from Edit2 to Execute only when Execute is enabled. In
    // both cases the key is consumed and goes no further.
    if ((watched == ui->Edit1 || watched == ui->Edit2) && isEnter(event)) {
        if (watched == ui->Edit1)
            ui->Edit2->setFocus();
        else if (ui->BtnExecute->isEnabled())
            ui->BtnExecute->setFocus();
        return true;
    }
    return FormBase::eventFilter(watched, event);
}

} // namespace grades
