/*
 * Edits which teacher takes each subject in each class of one examination. SubjectTeacherTables
 * keeps two DataSets row for row: Names, shown in the grid, and Codes, holding the matching
 * teacher codes. Each has one column per subject plus the head teacher column. Load fills both
 * from CTeachers and remembers what it read in loaded_. The grid edits Names through NamesModel,
 * the teacher menu sets a name and a code together, and the history menu copies another
 * examination's teachers through CopyFrom. OK commits open editors and calls Save, which writes
 * only changed cells and refuses when a cell was changed elsewhere after loading.
 */
#include "grades/LTeachers.h"

#include "common/core/ClassTree.h"
#include "common/core/CommandGuard.h"
#include "common/core/GridEnterKeys.h"
#include "common/core/Hourglass.h"
#include "common/core/OpenEditors.h"
#include "common/core/SharedRoutines.h"
#include "grades/ExamStore.h"
#include "grades/SubjectStore.h"
#include "grades/TeacherCodes.h"
#include "markkeep/base/LDml.h"
#include "platform/DataSetModel.h"
#include "platform/Dialogs.h"
#include "platform/Gb2312.h"
#include "ui_LTeachers.h"

#include <QMenu>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>

using markkeep::TExamInfo;
using markkeep::TSubjectInfo;

namespace grades {

TLTeachersF* LTeachersF = nullptr;

namespace {

const QString kClassField = QStringLiteral("班级");
const QString kHeadField = QStringLiteral("班主任");
// Names takes the name widths and Codes the code widths; NameWidth picks the name width for a
// field.
constexpr int kClassWidth = 20;
constexpr int kHeadNameWidth = 6, kHeadCodeWidth = 10;
constexpr int kSubjectNameWidth = 8, kSubjectCodeWidth = 50;

// Returns the teacher connection, or an invalid database while LDmlF does not exist.
QSqlDatabase dataOf() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

// One teacher row of an examination.
struct TeacherRow {
    int id = 0;
    int classId = 0;
    int subjectId = 0;
    QString subjectName; // of the row's subject, when asked for
    QString name;
    QString code;
};

// The teacher rows of an examination grouped by class, in row order.
QHash<int, QList<TeacherRow>> teacherRowsByClass(const QSqlDatabase& data, int examId, bool withSubjectNames) {
    // With subject names, the left join keeps rows whose subject is not in CSubjects, and their
    // name reads as null. Without them, a NULL column keeps the value positions the same for the
    // reader below.
    const QString sql = withSubjectNames ? QStringLiteral("Select CT.ID, CT.ClassID, CT.SubjectID, CS.SubjectName_c, "
                                                          "CT.TeacherName, CT.TeacherCode From CTeachers CT\n"
                                                          "Left Join CSubjects CS on CT.SubjectID = CS.ID\n"
                                                          "where CT.ExamID = :AExamID ORDER BY CT.ID")
                                         : QStringLiteral("Select ID, ClassID, SubjectID, NULL, TeacherName, "
                                                          "TeacherCode From CTeachers\n"
                                                          "where ExamID = :AExamID ORDER BY ID");
    QHash<int, QList<TeacherRow>> rows;
    QSqlQuery q = db::run(data, sql, {{"AExamID", examId}});
    while (q.next()) {
        TeacherRow r{q.value(0).toInt(),    q.value(1).toInt(),    q.value(2).toInt(),
                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
        // Within each class the rows keep their ID order; the hash itself holds the classes in no
        // particular order.
        rows[r.classId] << r;
    }
    return rows;
}

// The names grid: the class column coloured; a name typed into a cell is cut to its width and has no code.
class NamesModel : public DataSetModel {
public:
    NamesModel(SubjectTeacherTables& tables, QObject* parent) : DataSetModel(&tables.Names, parent), t_(tables) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::BackgroundRole && fieldName(index.column()) == kClassField)
            return QColor(228, 230, 204);
        return DataSetModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid())
            return DataSetModel::setData(index, value, role);
        const QString field = fieldName(index.column());
        // Fields that are not subjects (ID, ClassID, the class) are set as the base model sets
        // them.
        if (t_.SubjectOf(field) == -2)
            return DataSetModel::setData(index, value, role);
        // Committing the text the cell already shows changes nothing and keeps the cell's code;
        // returning false reports that nothing was set.
        if (value.toString() == t_.Names.text(index.row(), t_.Names.columnIndex(field)))
            return false;
        // A typed name has no code, and Save stores a cell with a name but no code as empty.
        t_.SetTeacher(index.row(), field, value.toString(), QString());
        return true;
    }

private:
    SubjectTeacherTables& t_;
};

} // namespace

// ---- The tables

int SubjectTeacherTables::SubjectOf(const QString& field) const {
    // Field names match case-insensitively; -2 marks a field that is not a subject, such as ID,
    // ClassID or the class column.
    return subjectOf_.value(field.toLower(), -2);
}

int SubjectTeacherTables::NameWidth(const QString& field) const {
    const int subject = SubjectOf(field);
    // The head teacher column gets kHeadNameWidth (6), a subject column 8, and any other field the
    // class width 20; gb2312::leftBytes cuts names to this width.
    return subject == kHeadTeacher ? kHeadNameWidth : subject == -2 ? kClassWidth : kSubjectNameWidth;
}

void SubjectTeacherTables::Load(const QSqlDatabase& data, int examId, const QList<TSubjectInfo>& subjects) {
    // A subject whose name another column has already (which the subject editor does not let happen) gets none.
    QStringList taken = {"id", "classid", kClassField, kHeadField};
    QList<TSubjectInfo> shown;
    for (const TSubjectInfo& s : subjects)
        if (!taken.contains(s.SubjectName_c.toLower())) {
            taken << s.SubjectName_c.toLower();
            shown << s;
        }
    // subjectOf_ maps lower-cased field names to subject IDs, with the head teacher under
    // kHeadTeacher. fieldOfSubject maps the other way and keeps the original case, which the
    // column names use.
    subjectOf_.clear();
    subjectOf_.insert(kHeadField.toLower(), kHeadTeacher);
    QHash<int, QString> fieldOfSubject{{kHeadTeacher, kHeadField}};
    for (const TSubjectInfo& s : shown) {
        subjectOf_.insert(s.SubjectName_c.toLower(), s.ID);
        fieldOfSubject.insert(s.ID, s.SubjectName_c);
    }
    // Both tables get the same columns in the same order, differing only in width, with change
    // logging off.
    for (DataSet* set : {&Names, &Codes}) {
        set->clear();
        set->setLogChanges(false);
        const bool names = set == &Names;
        set->addColumn("ID", DataSet::Type::Integer, 0, true);
        set->addColumn("ClassID", DataSet::Type::Integer);
        set->addColumn(kClassField, DataSet::Type::Text, kClassWidth);
        set->addColumn(kHeadField, DataSet::Type::Text, names ? kHeadNameWidth : kHeadCodeWidth);
        for (const TSubjectInfo& s : shown)
            set->addColumn(s.SubjectName_c, DataSet::Type::Text, names ? kSubjectNameWidth : kSubjectCodeWidth);
    }

    // loaded_ keeps each class-and-subject pair's name and code as read, before any cut to width;
    // Save compares the cells against it.
    const QHash<int, QList<TeacherRow>> rows = teacherRowsByClass(data, examId, false);
    loaded_.clear();
    for (const QList<TeacherRow>& classRows : rows)
        for (const TeacherRow& r : classRows)
            loaded_.insert({r.classId, r.subjectId}, {r.name, r.code});
    // Classes of several schools often have the same name: each is shown whole with its school.
    const QHash<QString, QString> schools = SchoolNamesByUnitCode(data);
    // One row for each distinct class of the examination, ordered by class ID; both tables get
    // their rows in this order, so their rows line up.
    QSqlQuery classes = db::run(data,
                                "SELECT Distinct C.ClassID, X.UnitCode_c, X.UnitCode\nFROM CTeachers C\n"
                                "Left Join XClassStru X on C.ClassID = X.ID\nWhere ExamID =  :AExamID "
                                "ORDER BY C.ClassID",
                                {{"AExamID", examId}});
    // Names' controls are disabled while the rows are appended and enabled again after both tables
    // are filled.
    Names.disableControls();
    while (classes.next()) {
        const int classId = classes.value(0).toInt();
        const QString className =
            ClassWithSchool(schools.value(classes.value(2).toString()), classes.value(1).toString());
        QVariantMap names{{"ClassID", classId}, {kClassField, className}};
        QVariantMap codes = names;
        for (const TeacherRow& r : rows.value(classId)) {
            const QString field = fieldOfSubject.value(r.subjectId);
            // A teacher row whose subject has no column here (unknown, or dropped as a duplicate
            // name) is skipped.
            if (field.isEmpty())
                continue;
            // Names are cut to the column's width; codes are kept whole.
            names.insert(field, gb2312::leftBytes(r.name, NameWidth(field)));
            codes.insert(field, r.code);
        }
        Names.appendRow(names);
        Codes.appendRow(codes);
    }
    Names.enableControls();
}

int SubjectTeacherTables::codeRowOf(int row) const {
    // Both tables are filled together, so the row is usually the same; the class decides.
    const QVariant classId = Names.value(row, "ClassID");
    if (row < Codes.rowCount() && Codes.value(row, "ClassID") == classId)
        return row;
    // Otherwise the Codes row with the same ClassID; callers treat a negative result as no Codes
    // row.
    return Codes.findRow({"ClassID"}, {classId});
}

void SubjectTeacherTables::SetTeacher(int row, const QString& field, const QString& name, const QString& code) {
    // The name is cut to the field's width in Names, and the code goes into the matching Codes row
    // when there is one.
    Names.setValue(row, field, gb2312::leftBytes(name, NameWidth(field)));
    const int codeRow = codeRowOf(row);
    if (codeRow >= 0)
        Codes.setValue(codeRow, field, code);
}

// Copies another examination's teachers onto this examination's classes, matching classes by
// ClassID and subjects by subject name rather than subject ID.
void SubjectTeacherTables::CopyFrom(const QSqlDatabase& data, int otherExamId) {
    const QHash<int, QList<TeacherRow>> rows = teacherRowsByClass(data, otherExamId, true);
    Names.disableControls();
    for (int row = 0; row < Names.rowCount(); ++row) {
        const QList<TeacherRow> theirs = rows.value(Names.value(row, "ClassID").toInt());
        QString headName, headCode;
        for (const TeacherRow& r : theirs)
            if (r.subjectId == kHeadTeacher) {
                headName = r.name;
                headCode = r.code;
                break;
            }
        // The head teacher is always set, so a class with no head teacher in the other examination
        // has its head teacher cleared, while subject cells with no match keep what they had.
        SetTeacher(row, kHeadField, headName, headCode);
        for (const TeacherRow& r : theirs) {
            // A row whose subject has no name (missing from CSubjects), has no column here, or is
            // the head teacher is skipped.
            const int subject = r.subjectName.isEmpty() ? -2 : SubjectOf(r.subjectName);
            if (subject != -2 && subject != kHeadTeacher)
                SetTeacher(row, Names.column(Names.columnIndex(r.subjectName)).name, r.name, r.code);
        }
    }
    Names.enableControls();
}

// Returns an empty string on success or a refusal text otherwise. Database failures throw DbError,
// and an early return leaves the transaction uncommitted.
QString SubjectTeacherTables::Save(const QSqlDatabase& data, int examId) const {
    // Maps each subject ID that has a column, the head teacher included, to its column name.
    QHash<int, QString> fieldOfSubject;
    for (int c = 0; c < Names.columnCount(); ++c)
        if (const int subject = SubjectOf(Names.column(c).name); subject != -2)
            fieldOfSubject.insert(subject, Names.column(c).name);
    // The rows are read again inside the transaction, so that what they hold now is what the edits go onto.
    db::Transaction transaction(data);
    const QHash<int, QList<TeacherRow>> rows = teacherRowsByClass(data, examId, false);
    QSqlQuery update(data);
    update.prepare("UPDATE CTeachers SET TeacherName = :N, TeacherCode = :C WHERE ID = :ID");
    for (int row = 0; row < Names.rowCount(); ++row) {
        const int classId = Names.value(row, "ClassID").toInt();
        const int codeRow = codeRowOf(row);
        for (const TeacherRow& r : rows.value(classId)) {
            const QString field = fieldOfSubject.value(r.subjectId);
            if (field.isEmpty())
                continue;
            // The cell as Load read it, cut to width in the same way, so that an unchanged long
            // name does not count as an edit.
            const Teacher read = loaded_.value({classId, r.subjectId});
            Teacher now{Names.value(row, field).toString(),
                        codeRow >= 0 ? Codes.value(codeRow, field).toString() : QString()};
            // A cell left as it was read is not written: another program may have set it since.
            if (now == Teacher{gb2312::leftBytes(read.name, NameWidth(field)), read.code})
                continue;
            // A cell needs both a name and a code; if either is empty, both are stored empty.
            if (now.name.isEmpty() || now.code.isEmpty())
                now = {};
            const Teacher stored{r.name, r.code};
            // A three-way check: the stored value may differ from what was read only if it already
            // equals the new value. Example: read A, stored B, new C refuses the whole save; read
            // A, stored B, new B writes B again.
            if (stored != read && stored != now)
                return ChangedElsewhereText(QStringLiteral("班级 [") + Names.value(row, kClassField).toString() +
                                            QStringLiteral("] 的 [") + field + QStringLiteral("] 任课教师"));
            update.bindValue(":N", now.name);
            update.bindValue(":C", now.code);
            update.bindValue(":ID", r.id);
            if (!update.exec())
                throw DbError(db::errorText(update.lastError()));
        }
    }
    transaction.commit();
    return {};
}

// ---- The window

TLTeachersF::TLTeachersF(QWidget* parent) : FormBase(this, &LTeachersF, parent) {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    // Choosing a teacher fills the current cell; choosing an examination copies its teachers.
    connectGuarded(PopupMenu1, &QMenu::triggered, this, &TLTeachersF::TeacherClick);
    connectGuarded(PopupMenu2, &QMenu::triggered, this, &TLTeachersF::HistoryClick);
    connectGuarded(ui->Label2, &QLabel::linkActivated, this, &TLTeachersF::Label2Click);
    // Alt+L opens the history menu, as the label's link does.
    auto* history = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_L), this);
    connectGuarded(history, &QShortcut::activated, this, &TLTeachersF::Label2Click);
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TLTeachersF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    GridEnterKeys::setEditable(ui->DBGrid1, true);
    connectGuarded(ui->DBGrid1, &QWidget::customContextMenuRequested, this, &TLTeachersF::GridMenu);
}

TLTeachersF::~TLTeachersF() = default;

// Rebuilds everything for one examination: the tables, a new model over them, the teacher menu
// from the teacher codes, and the history menu of every other examination.
void TLTeachersF::LoadExam(const TExamInfo& exam) {
    HourglassCursor hourglass;
    Exam = exam;
    const QSqlDatabase connection = dataOf();
    const QList<TSubjectInfo> subjects = ExamSubjects(connection, exam.ID);
    Tables.Load(connection, exam.ID, subjects);

    // The previous model is deleted before the new one is built and set on the grid.
    delete model_;
    model_ = new NamesModel(Tables, this);
    model_->setColumnVisible("ID", false);
    model_->setColumnVisible("ClassID", false);
    model_->setColumnReadOnly(kClassField, true);
    ui->DBGrid1->setModel(model_);
    model_->applyToView(ui->DBGrid1);
    // Typing, Enter and paste as in every editing grid (over the delegate the model sets); Enter wraps to the head
    // teacher of the next class.
    if (!ui->DBGrid1->findChild<GridEnterKeys*>(QString(), Qt::FindDirectChildrenOnly))
        new GridEnterKeys(ui->DBGrid1, 1);
    WidenGridColumnsToFit(ui->DBGrid1); // "第1小学:1年级(1)班" whole, told from its "(2)班"

    PopupMenu1->clear();
    for (const TeacherCode& t : LoadTeacherCodes(connection)) {
        QAction* item = PopupMenu1->addAction(t.name);
        // Each teacher action carries its cid as data, which TeacherClick stores as the cell's
        // code.
        item->setStatusTip(t.cid);
        item->setData(t.cid);
    }

    PopupMenu2->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogInfoView);
    QSqlQuery exams =
        db::run(connection, "SELECT ID, ExamName FROM CExam WHERE ID <> :ID ORDER BY ID", {{"ID", exam.ID}});
    while (exams.next()) {
        QAction* item = PopupMenu2->addAction(icon, exams.value(1).toString());
        item->setData(exams.value(0).toInt());
    }
    // This placeholder has no data, so HistoryClick ignores it.
    if (PopupMenu2->isEmpty())
        PopupMenu2->addAction(icon, QStringLiteral("没有可用的历史考试！"))->setEnabled(false);
}

// A right-click makes the cell current so that TeacherClick acts on it; columns that are not
// subjects get no menu.
void TLTeachersF::GridMenu(const QPoint& at) {
    const QModelIndex cell = ui->DBGrid1->indexAt(at);
    if (!model_ || !cell.isValid())
        return;
    ui->DBGrid1->setCurrentIndex(cell);
    if (Tables.SubjectOf(model_->fieldName(cell.column())) == -2)
        return;
    // An empty menu would come up as a bare frame that takes the next click to go away.
    if (PopupMenu1->isEmpty()) {
        showInfo(this, QStringLiteral("没有教师代码，请先在主窗口的[基础数据管理]菜单的[教师代码设置]中设置教师！"));
        return;
    }
    PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(at));
}

void TLTeachersF::TeacherClick(QAction* item) {
    const QModelIndex cell = ui->DBGrid1->currentIndex();
    if (!model_ || !item || !cell.isValid())
        return;
    const QString field = model_->fieldName(cell.column());
    if (Tables.SubjectOf(field) == -2)
        return;
    // The menu text and data give the teacher's name and cid as the cell's name and code.
    Tables.SetTeacher(cell.row(), field, item->text(), item->data().toString());
}

void TLTeachersF::Label2Click() {
    // The menu opens just below the label.
    PopupMenu2->popup(ui->Label2->mapToGlobal(QPoint(0, ui->Label2->height())));
}

void TLTeachersF::HistoryClick(QAction* item) {
    // Open editors are committed first, so a cell being typed is in the tables before the copy
    // writes over it.
    if (!item || !item->data().isValid() || !open_edits::commitAll(this))
        return;
    if (!askYesNo(this, QStringLiteral("您真的要从 [") + item->text() + QStringLiteral("] 中调入任课教师信息吗？")))
        return;
    HourglassCursor hourglass;
    // The copy changes only the tables; nothing is stored until OK.
    Tables.CopyFrom(dataOf(), item->data().toInt());
}

void TLTeachersF::Button1Click() {
    if (!open_edits::commitAll(this))
        return;
    QString refusal;
    {
        // The hourglass is scoped so that it is gone before any refusal message appears.
        HourglassCursor hourglass;
        refusal = Tables.Save(dataOf(), Exam.ID);
    }
    if (!refusal.isEmpty()) {
        showInfo(this, refusal);
        return;
    }
    accept();
}

} // namespace grades
