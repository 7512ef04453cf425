/*
 * Runs the transfer-out dialog for grade and sign-up files. The constructor picks the texts by
 * Kind and ties the unit list to the class tree. FormCreate loads the tree and fills the combo
 * with examinations or registers; it also proposes a dated file name in DBOutDir. Any change to
 * the combo, the unit list or the path re-checks CanExport, which gates the export button.
 * Button1Click confirms, makes sure the target folder exists, runs the export as long work and
 * reports how it ended.
 */
#include "grades/LDataOut.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/LongWork.h"
#include "grades/GradeTransfer.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Clock.h"
#include "platform/DatabaseTools.h"
#include "platform/Dialogs.h"
#include "ui_LDataOut.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace grades {

TLDataOutF* LDataOutF = nullptr;

namespace {

// What tells the two exports apart on the screen.
struct OutTexts {
    const char* title;
    const char* note;
    const char* choice;
    // Starts the proposed file name, just before the date.
    const char* namePrefix;
    const char* question;
};

const OutTexts kGradeTexts{"数据转出", "转出学生考试成绩数据，以实现数据上报或数据汇集。", "转出考试：", "成绩",
                           "您真的要转出成绩数据吗？"};
const OutTexts kSignUpTexts{"招考数据转出", "转出学生招生报名考试数据，以实现数据上报或数据汇集。", "转出招考：",
                            "招生报名考试", "您真的要转出招考数据吗？"};

// Any kind other than Grades gets the sign-up texts.
const OutTexts& textsOf(TransferOutForm::Kind kind) {
    return kind == TransferOutForm::Kind::Grades ? kGradeTexts : kSignUpTexts;
}

} // namespace

TransferOutForm::TransferOutForm(Kind kind, QWidget* owner) : FormBase(this, nullptr, owner), kind_(kind) {
    const OutTexts& texts = textsOf(kind);
    setWindowTitle(QString::fromUtf8(texts.title));
    ui->Label1->setText(QString::fromUtf8(texts.note));
    ui->Label3->setText(QString::fromUtf8(texts.choice));
    // The unit list takes its units from this tree; SpeedButton1 adds the tree's selected unit.
    ui->ListView1->setSourceTree(ui->TreeView1);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TransferOutForm::UpdateButton);
    connect(ui->ListView1, &UnitListWidget::unitsChanged, this, &TransferOutForm::UpdateButton);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TransferOutForm::UpdateButton);
    connectGuarded(ui->SpeedButton1, &QToolButton::clicked, this, [this] { ui->ListView1->AddSelectedUnit(); });
    connectGuarded(ui->Button3, &QToolButton::clicked, this, &TransferOutForm::Button3Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TransferOutForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    runGuarded(this, [this] { FormCreate(); });
    // Called by hand because the combo's signals are blocked while FormCreate fills it, and
    // FormCreate returns early when there is no data module.
    UpdateButton();
}

TransferOutForm::~TransferOutForm() {
    FreeTreeNodeData(ui->TreeView1);
    if (markkeep::LDmlF)
        (kind_ == Kind::Grades ? markkeep::LDmlF->LQyExams : markkeep::LDmlF->DQySigns).close();
}

void TransferOutForm::FormCreate() {
    HourglassCursor hourglass;
    if (!markkeep::LDmlF)
        return;
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    LoadClassTree(connection, ui->TreeView1, 1);
    if (QTreeWidgetItem* first = ui->TreeView1->topLevelItem(0))
        first->setExpanded(true);
    const QSignalBlocker blocker(ui->ComboBox1);
    if (kind_ == Kind::Grades) {
        markkeep::LoadExamList(connection, ui->ComboBox1, &ids_, &tables_);
    } else {
        QSqlQuery q = db::run(connection, "SELECT ID, SignName FROM ZSign ORDER BY ID");
        while (q.next()) {
            ids_ << q.value(0).toString();
            ui->ComboBox1->addItem(q.value(1).toString());
        }
    }
    // No examination or register starts chosen, so the export stays off until one is picked.
    ui->ComboBox1->setCurrentIndex(-1);
    // The name is the prefix, then today's date as yyyy-MM-dd, then .MDB, joined to DBOutDir with
    // no separator added.
    ui->Edit1->setText(markkeep::LDmlF->DBOutDir + QString::fromUtf8(textsOf(kind_).namePrefix) +
                       appclock::today().toString("yyyy-MM-dd") + ".MDB");
}

bool TransferOutForm::CanExport() const {
    // At least one unit, a chosen examination or register, and a path are all required.
    return ui->ListView1->count() > 0 && ui->ComboBox1->currentIndex() >= 0 && !ui->Edit1->text().isEmpty();
}

void TransferOutForm::UpdateButton() {
    ui->Button1->setEnabled(CanExport());
}

void TransferOutForm::Button3Click() {
    const QString folder = markkeep::LDmlF ? markkeep::LDmlF->DBOutDir : QString();
    const QString shown = ui->Edit1->text();
    const QString filter = QStringLiteral("Microsoft Access File(*.MDB *.mdb)");
    // The choice starts on the file shown; in the install's transfer folder, which is made again when it is missing,
    // when that file is there or none is shown.
    const bool inFolder = shown.isEmpty() || QFileInfo(shown).absolutePath() == QDir(folder).absolutePath();
    const QString path =
        inFolder ? chooseSaveFileIn(this, QString(), folder, QFileInfo(shown).fileName(), filter, QStringLiteral("MDB"))
                 : chooseSaveFile(this, QString(), shown, filter, QStringLiteral("MDB"));
    if (!path.isEmpty())
        ui->Edit1->setText(path);
}

void TransferOutForm::Button1Click() {
    if (!CanExport() || !markkeep::LDmlF)
        return;
    if (!askYesNo(this, QString::fromUtf8(textsOf(kind_).question)))
        return;
    // All inputs are read before the long work, so the work itself reads no widgets.
    const int index = ui->ComboBox1->currentIndex();
    const int id = ids_.value(index).toInt();
    const QString table = tables_.value(index);
    const QString dataPath = markkeep::LDmlF->dataDatabasePath();
    const QString target = ui->Edit1->text();
    const QStringList units = ui->ListView1->unitCodes();
    // The install's own transfer folder is made again when it was removed; when it cannot be, no retry helps.
    if (!makeWorkingFolderOf(this, target, markkeep::LDmlF->DBOutDir))
        return;
    // The button is off while the export runs and on again once it has ended, however it ended, for the next one.
    ui->Button1->setEnabled(false);
    // The guard runs on every exit, including an exception this method does not catch.
    const auto enableAgain = qScopeGuard([this] { UpdateButton(); });
    try {
        runLongWork(this, QStringLiteral("正在转出数据，请稍候……"), [&](Progress&) {
            if (kind_ == Kind::Grades)
                ExportGradeFile(dataPath, target, id, table, units);
            else
                ExportSignUpFile(dataPath, target, id, units);
        });
    } catch (const GradeTransferError& e) {
        showFailure(this, e.message(), e.cause());
        return;
    }
    // Reached only when the export threw nothing.
    showInfo(this, QStringLiteral("已成功转出数据！"));
}

TLDataOutF::TLDataOutF(QWidget* owner) : TransferOutForm(Kind::Grades, owner), instance_(this, &LDataOutF) {}

TLDataOutF::~TLDataOutF() = default;

} // namespace grades
