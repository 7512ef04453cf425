/*
 * Runs the transfer-in dialog for grade files and sign-up files. The constructor picks the texts
 * by Kind, and FormCreate fills the combo with local examinations or registers. Choosing a target
 * (TargetChanged) opens the file named in Edit1 through source_. For grades it also rebuilds the
 * subject map from the file's columns and the local columns. Each map row keeps its real target in
 * kTargetRole data, which the popup built by RebuildMap edits and SubjectMap reads back.
 * Button1Click confirms, holds the examination for grades, opens a log window and runs the import
 * through RunLoggedImport.
 */
#include "grades/LDataIn.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/setup/StartupSchema.h"
#include "grades/ExamUse.h"
#include "grades/LDataInMsg.h"
#include "markkeep/base/GradeRoutines.h"
#include "markkeep/base/LDml.h"
#include "platform/Dialogs.h"
#include "ui_LDataIn.h"

#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>

namespace grades {

// The grade import window; TLDataInF hands this pointer's address to its instance_ member.
TLDataInF* LDataInF = nullptr;

namespace {

// The texts that differ between the grade import and the sign-up import: the window title, the
// note under it, and the question Button1Click asks before it imports.
struct InTexts {
    const char* title;
    const char* note;
    const char* question;
};

const InTexts kGradeTexts{"数据转入", "转入学生考试成绩数据，以实现数据上报或数据汇集。", "真的要转入数据吗？"};
const InTexts kSignUpTexts{"招生报名考试数据转入", "转入招生报名考试学生数据，以实现数据上报或数据汇集。",
                           "真的要转入招考数据吗？"};

// Any kind other than Grades gets the sign-up texts.
const InTexts& textsOf(TransferInForm::Kind kind) {
    return kind == TransferInForm::Kind::Grades ? kGradeTexts : kSignUpTexts;
}

// The images of the subject map: a column of the file, a mapped column, a column not imported.
enum MapImage { kSourceImage = 0, kMappedImage = 1, kNotImportedImage = 2 };
// Column 2 shows kNotImported in place of an empty target, so its text cannot be read back as the
// target; the real column name, or an empty string, lives under this role.
constexpr int kTargetRole = Qt::UserRole;
const QString kNotImported = QStringLiteral("不转入");

// The icons come from the application style; any image other than the first two, kNotImportedImage
// included, gets the cancel icon.
QIcon mapIcon(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case kSourceImage:
        return style->standardIcon(QStyle::SP_FileIcon);
    case kMappedImage:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    default:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    }
}

// An empty target means the subject is not imported: the row shows kNotImported and the cancel
// icon, while the role keeps the empty string that SubjectMap returns.
void setTarget(QTreeWidgetItem* item, const QString& target) {
    item->setText(2, target.isEmpty() ? kNotImported : target);
    item->setIcon(2, mapIcon(target.isEmpty() ? kNotImportedImage : kMappedImage));
    item->setData(2, kTargetRole, target);
}

} // namespace

TransferInForm::TransferInForm(Kind kind, QWidget* owner) : FormBase(this, nullptr, owner), kind_(kind) {
    const InTexts& texts = textsOf(kind);
    setWindowTitle(QString::fromUtf8(texts.title));
    ui->Label1->setText(QString::fromUtf8(texts.note));
    // The subject-map group is shown only for grades, since only grade files carry subject columns
    // to map.
    ui->GroupBox1->setVisible(kind == Kind::Grades);
    if (kind == Kind::SignUp) // no subject map: only the file and the register
        resize(width(), sizeHint().height());
    ui->ListView1->setColumnWidth(0, 200);
    ui->ListView1->setColumnWidth(1, 30);
    ui->ListView1->setColumnWidth(2, 200);
    PopupMenu1 = new QMenu(this);
    ui->ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates for a tree widget, so it is mapped from the
    // viewport, not from the list itself.
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ui->ListView1->viewport()->mapToGlobal(at)); });
    connectGuarded(PopupMenu1, &QMenu::triggered, this, &TransferInForm::NO1Click);
    // Every choice of the target opens the file again, also a choice of the target already shown.
    connectGuarded(ui->ComboBox1, &QComboBox::activated, this, &TransferInForm::TargetChanged);
    connectGuarded(ui->Button3, &QToolButton::clicked, this, &TransferInForm::Button3Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TransferInForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Import stays off until a file is open and a target is chosen.
    ui->Button1->setEnabled(false);
    runGuarded(this, [this] { FormCreate(); });
}

// Closes the transfer file and, while the data module exists, whichever of the two list queries
// matches the kind.
TransferInForm::~TransferInForm() {
    source_.close();
    if (markkeep::LDmlF)
        (kind_ == Kind::Grades ? markkeep::LDmlF->LQyExams : markkeep::LDmlF->DQySigns).close();
}

// Without the data module, the combo stays empty and nothing can be imported.
void TransferInForm::FormCreate() {
    HourglassCursor hourglass;
    if (!markkeep::LDmlF)
        return;
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    const QSignalBlocker blocker(ui->ComboBox1);
    if (kind_ == Kind::Grades) {
        // LoadExamList fills ids_ and tables_ in the combo's order, so one combo index selects the
        // examination's ID and its score table.
        markkeep::LoadExamList(connection, ui->ComboBox1, &ids_, &tables_);
    } else {
        // The register tables may be missing in a data database that Markkeep has not yet upgraded.
        EnsureExtraTables(&markkeep::LDmlF->ADOCmdCreateExpr, connection);
        // For registers only the IDs are kept; tables_ stays empty, and only the grade path reads
        // it.
        QSqlQuery q = db::run(connection, "SELECT ID, SignName FROM ZSign ORDER BY ID");
        while (q.next()) {
            ids_ << q.value(0).toString();
            ui->ComboBox1->addItem(q.value(1).toString());
        }
    }
    // No target starts chosen, so the user must pick one, and that choice opens the file.
    ui->ComboBox1->setCurrentIndex(-1);
}

// log_ is a QPointer and the log window frees itself on close, so this is null once that window
// has been closed.
TLDataInMsgF* TransferInForm::LogWindow() const {
    return qobject_cast<TLDataInMsgF*>(log_);
}

void TransferInForm::UpdateButton() {
    // Import needs all three: an open file, a path and a chosen target.
    ui->Button1->setEnabled(source_.isOpen() && !ui->Edit1->text().isEmpty() && ui->ComboBox1->currentIndex() >= 0);
}

void TransferInForm::Button3Click() {
    // The first browse starts in DBOutDir; later ones start from the path already shown.
    const QString start =
        ui->Edit1->text().isEmpty() && markkeep::LDmlF ? markkeep::LDmlF->DBOutDir : ui->Edit1->text();
    const QString path = chooseOpenFile(this, QString(), start, QStringLiteral("Access File(*.MDB *.mdb)"));
    if (path.isEmpty())
        return;
    ui->Edit1->setText(path);
    // The file is read when the target is chosen; until then an open file stays the one imported.
    if (kind_ == Kind::SignUp)
        UpdateButton();
}

// Opens the file in Edit1 in the way its kind requires. A GradeTransferError is shown to the user
// and returns false; other exceptions pass to the caller.
bool TransferInForm::ConnectSource() {
    try {
        if (kind_ == Kind::Grades)
            source_.openGradeFile(ui->Edit1->text());
        else
            source_.openSignUpFile(ui->Edit1->text());
        return true;
    } catch (const GradeTransferError& e) {
        showInfo(this, e.message());
        return false;
    }
}

void TransferInForm::TargetChanged(int index) {
    // A negative index means no entry is chosen, so nothing is opened.
    if (index < 0)
        return;
    // Resets the combo without signals, clears the map and turns import off, so a failed choice
    // leaves no target looking chosen.
    const auto unselect = [this] {
        const QSignalBlocker blocker(ui->ComboBox1);
        ui->ComboBox1->setCurrentIndex(-1);
        ui->ListView1->clear();
        ui->Button1->setEnabled(false);
    };
    if (ui->Edit1->text().isEmpty()) {
        showInfo(this, QStringLiteral("请先选择源数据！"));
        unselect();
        return;
    }
    HourglassCursor hourglass;
    if (!ConnectSource()) {
        unselect();
        return;
    }
    // Sign-up files have no map, so for them only the file is opened.
    if (kind_ == Kind::Grades)
        RebuildMap();
    ui->Button1->setEnabled(true);
}

void TransferInForm::RebuildMap() {
    // value() gives an empty table name for an index past the end of tables_.
    const QStringList local =
        LocalSubjectColumns(markkeep::LDmlF->ADOConnTeacher(), tables_.value(ui->ComboBox1->currentIndex()));
    ui->ListView1->clear();
    // Each mapping that AutomaticSubjectMap returns for the file's columns and the local columns
    // becomes one row: source, arrow, target.
    for (const SubjectMapping& m : AutomaticSubjectMap(source_.subjectColumns(), local)) {
        auto* item = new QTreeWidgetItem(ui->ListView1, {m.source, QStringLiteral("->")});
        item->setIcon(0, mapIcon(kSourceImage));
        setTarget(item, m.target);
    }
    // The popup is rebuilt with each map, since the local columns depend on the examination
    // chosen.
    PopupMenu1->clear();
    // The first action carries an empty string, which setTarget shows as not imported.
    PopupMenu1->addAction(mapIcon(kNotImportedImage), kNotImported)->setData(QString());
    PopupMenu1->addSeparator();
    for (const QString& column : local) {
        // Ampersands are doubled so a column named A&B shows as written and does not mark a
        // shortcut; the action's data keeps the real name.
        QAction* action = PopupMenu1->addAction(mapIcon(kMappedImage), QString(column).replace('&', "&&"));
        action->setData(column);
    }
}

QList<QAction*> TransferInForm::MapActions() const {
    return PopupMenu1->actions();
}

void TransferInForm::NO1Click(QAction* action) {
    // Separators and a null action carry no target.
    if (!action || action->isSeparator())
        return;
    // The chosen target goes to every selected row, so one choice can send several file subjects
    // to the same local column.
    for (QTreeWidgetItem* item : ui->ListView1->selectedItems())
        setTarget(item, action->data().toString());
}

QList<SubjectMapping> TransferInForm::SubjectMap() const {
    QList<SubjectMapping> map;
    // The rows are read in list order; an unmapped row yields an empty target.
    for (int i = 0; i < ui->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView1->topLevelItem(i);
        map.append({item->text(0), item->data(2, kTargetRole).toString()});
    }
    return map;
}

void TransferInForm::Button1Click() {
    const int index = ui->ComboBox1->currentIndex();
    // Returns quietly when no file is open, no target is chosen, or the data module is gone.
    if (!source_.isOpen() || index < 0 || !markkeep::LDmlF)
        return;
    if (!askYesNo(this, QString::fromUtf8(textsOf(kind_).question)))
        return;
    // A grade import holds the examination while it writes, so that no other program saves its copy of the scores
    // over them meanwhile.
    std::unique_ptr<ExamUse> use;
    if (kind_ == Kind::Grades) {
        // A null result means the examination could not be held, and the import does not start.
        use = takeExamUse(this, markkeep::LDmlF->dataDatabasePath(), ids_.value(index).toInt(),
                          ui->ComboBox1->currentText(), QStringLiteral("转入数据"));
        if (!use)
            return;
    }
    // The button stays off after the import; choosing a target again turns it back on.
    ui->Button1->setEnabled(false);
    // Each import gets a new log window owned by this dialog, and log_ tracks only the latest one.
    auto* log = new TLDataInMsgF(this);
    log_ = log;
    log->show();
    const QSqlDatabase connection = markkeep::LDmlF->ADOConnTeacher();
    HourglassCursor hourglass;
    if (kind_ == Kind::Grades) {
        // The ID, the name and the score table all come from the same combo index.
        const GradeImportTarget target{ids_.value(index).toInt(), ui->ComboBox1->currentText(), tables_.value(index)};
        const QList<SubjectMapping> map = SubjectMap();
        // The lambda captures by reference. RunLoggedImport calls it before returning, so the
        // locals it uses are still alive.
        RunLoggedImport(this, log, [&](const TransferLog& hooks) {
            // Moving the hold into a lambda local ends it when the lambda exits, including while
            // an exception unwinds.
            const std::unique_ptr<ExamUse> held = std::move(use); // let go before a failure's message
            ImportGradeFile(connection, source_, target, map, hooks);
        });
    } else {
        const SignUpImportTarget target{ids_.value(index).toInt(), ui->ComboBox1->currentText()};
        RunLoggedImport(this, log,
                        [&](const TransferLog& hooks) { ImportSignUpFile(connection, source_, target, hooks); });
    }
}

// Only the grade form registers itself, under LDataInF.
TLDataInF::TLDataInF(QWidget* owner) : TransferInForm(Kind::Grades, owner), instance_(this, &LDataInF) {}

TLDataInF::~TLDataInF() = default;

} // namespace grades
