/*
 * Runs the statistics centre. A chooser picks a kind and the pupil states, and the kind's run
 * function shows its settings dialog and copies the confirmed settings into a value. It then hands
 * a builder over that copy to BuildTotal. Kinds are dispatched through kKindRuns by the chooser's
 * index. The sort menus list the current grid's visible columns, and picking one sorts the current
 * dataset by that field alone or appends it to a combined sort. SetStudentStates keeps
 * StudentStateText and StudentStateList in step.
 */
#include "gradestats/DTotals.h"

#include "common/core/CommandGuard.h"
#include "common/core/LDmlBase.h"
#include "common/core/SharedRoutines.h"
#include "gradestats/DSelSchool.h"
#include "gradestats/GradeKinds.h"
#include "gradestats/NewTolal.h"
#include "gradestats/StatGrid.h"
#include "gradestats/StatLookups.h"
#include "gradestats/StatSettings.h"
#include "gradestats/TeacherEvaluations.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

// Set to the newest centre by its constructor and cleared by its destructor only while it still
// points there.
TDTotalsF* DTotalsF = nullptr;

namespace {

using KindRun = void (*)(TDTotalsF& centre);

// A null shared module yields an invalid default connection rather than a null dereference.
QSqlDatabase dataConnection() {
    TLDmlBase* dml = sharedDml();
    return dml ? dml->ADOConnTeacher() : QSqlDatabase();
}

// Shows a kind's settings dialog under its settings title; true when the user confirmed it.
template <class Dialog> bool confirmSettings(Dialog& dialog, const char* title) {
    // The title is set after construction, so it replaces any title the dialog set itself.
    // Confirmed, not exec's return code, decides the result.
    dialog.setWindowTitle(QString::fromUtf8(title));
    dialog.exec();
    return dialog.Confirmed;
}

// The settings every kind shares, from its dialog.
template <class Settings> void takeBase(Settings& s, const TStatSettingsDialog& dialog, const TDTotalsF& centre) {
    s.ExamId = dialog.ExamId;
    s.GradeTableName = dialog.GradeTableName;
    s.UnitCodes = dialog.UnitCodes;
    s.UnitNames = dialog.UnitNames;
    // The states come from the centre, not the dialog, so every kind filters by the states picked
    // in the chooser.
    s.StudentStateList = centre.StudentStateList;
}

void runStudentRanking(TDTotalsF& centre) {
    gradestats::RankingSettings s;
    // The settings are copied into s inside the guard while the dialog still lives; the build
    // below sees only s.
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelProjectF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "学生单科成绩排名设置");
        takeBase(s, dialog, centre);
        s.ChosenSubject = dialog.ChosenSubject;
        s.SubjectId = dialog.SubjectId;
        s.DisplaySubjects = dialog.DisplaySubjects;
        s.RankSkipMode = dialog.RankSkipMode;
    });
    if (!confirmed)
        return;
    // The lambda captures s by value, so the builder keeps its own copy after this function
    // returns.
    const bool built = centre.BuildTotal("学生【" + s.ChosenSubject + "】成绩排名统计表",
                                         [s](const QSqlDatabase& data, Progress& progress) {
                                             return gradestats::BuildStudentRanking(data, s, progress);
                                         });
    // A failed build leaves the grid unstyled.
    if (built)
        styleBuiltGrid(centre, {0, 6}, 5);
}

void runClassIndicators(TDTotalsF& centre) {
    gradestats::ClassIndicatorSettings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelProjectTargetF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "班级单科成绩指标统计设置");
        takeBase(s, dialog, centre);
        s.Subject = dialog.SubjectName;
        s.SubjectId = dialog.SubjectId;
        // dialog.Lines is read at indexes 0 to 4, so it must hold at least five values.
        for (int i = 0; i < 5; ++i)
            s.Lines.points[i] = dialog.Lines[i];
    });
    if (!confirmed)
        return;
    const bool built =
        centre.BuildTotal("【" + s.Subject + "】成绩各指标统计表", [s](const QSqlDatabase& data, Progress& progress) {
            return gradestats::BuildClassIndicators(data, s, progress);
        });
    if (built)
        styleBuiltGrid(centre, {0}, 1);
}

void runSubjectBands(TDTotalsF& centre) {
    gradestats::SubjectBandSettings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelSubjectF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "科目分数段统计设置");
        takeBase(s, dialog, centre);
        s.Subjects = dialog.Subjects;
        s.Bands = dialog.Bands;
    });
    if (!confirmed)
        return;
    const bool built = centre.BuildTotal("科目分数段统计表", [s](const QSqlDatabase& data, Progress& progress) {
        return gradestats::BuildSubjectBands(data, s, progress);
    });
    if (built)
        styleBuiltGrid(centre, {0}, 1);
}

void runSubjectIndicators(TDTotalsF& centre) {
    gradestats::SubjectIndicatorSettings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelSubjectTargetF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "科目成绩指标统计设置");
        takeBase(s, dialog, centre);
        s.Subjects = dialog.Subjects;
        for (const QList<double>& lines : dialog.Lines) {
            gradestats::SubjectLines l;
            // Copies at most five points. A subject with three values sets points 0 to 2 and
            // leaves 3 and 4 at SubjectLines' defaults; values past the fifth are dropped.
            for (int i = 0; i < 5 && i < lines.size(); ++i)
                l.points[i] = lines[i];
            // s.Lines gets one entry per entry of dialog.Lines, in the same order.
            s.Lines << l;
        }
    });
    if (!confirmed)
        return;
    const bool built = centre.BuildTotal("科目成绩指标统计表", [s](const QSqlDatabase& data, Progress& progress) {
        return gradestats::BuildSubjectIndicators(data, s, progress);
    });
    if (built)
        styleBuiltGrid(centre, {0}, 1);
}

void runClassBands(TDTotalsF& centre) {
    gradestats::ClassBandSettings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelProjectMarkF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "班级单科分数段统计设置");
        takeBase(s, dialog, centre);
        s.ChosenSubject = dialog.ChosenSubject;
        s.SubjectId = dialog.SubjectId;
        s.Bands = dialog.Bands;
    });
    if (!confirmed)
        return;
    const bool built = centre.BuildTotal(
        "【" + s.ChosenSubject + "】成绩分数段统计表",
        [s](const QSqlDatabase& data, Progress& progress) { return gradestats::BuildClassBands(data, s, progress); });
    if (built)
        styleBuiltGrid(centre, {0}, 1);
}

void runComprehensiveAnalysis(TDTotalsF& centre) {
    gradestats::ComprehensiveSettings s;
    bool confirmed = false;
    runGuarded(&centre, [&] {
        TDSelProjectAllPassF dialog(dataConnection(), &centre);
        confirmed = confirmSettings(dialog, "班级单位学生成绩均及格、均不及格、标准差等指标统计分析设置");
        takeBase(s, dialog, centre);
        s.ListedSubjects = dialog.ListedSubjects;
        // AnalysedLines and AnalysedMarked are read at the same i, so each must be at least as
        // long as AnalysedSubjects.
        for (int i = 0; i < dialog.AnalysedSubjects.size(); ++i) {
            gradestats::AnalysedSubject a;
            a.name = dialog.AnalysedSubjects[i];
            // The same cap of five points applies, and shorter lists leave the remaining points at
            // their defaults.
            for (int k = 0; k < 5 && k < dialog.AnalysedLines[i].size(); ++k)
                a.lines.points[k] = dialog.AnalysedLines[i][k];
            a.marked = dialog.AnalysedMarked[i];
            s.Analysed << a;
        }
    });
    if (!confirmed)
        return;
    const bool built = centre.BuildTotal("学生成绩综合分析统计表", [s](const QSqlDatabase& data, Progress& progress) {
        return gradestats::BuildComprehensiveAnalysis(data, s, progress);
    });
    if (built)
        styleBuiltGrid(centre, {0}, 1);
}

// A kind whose dialog and build live in a unit of their own: they get the frame and the chosen states, and the sort
// menus follow the grid they leave.
template <void (*Run)(TTotalsFrame&, const QString&)> void runElsewhere(TDTotalsF& centre) {
    // These kinds read the states straight from the centre; their settings dialog and build both
    // happen inside Run.
    Run(centre, centre.StudentStateList);
    // Called whether or not Run's dialog was confirmed, so the menus always match whatever grid is
    // current.
    centre.BuildSortMenus();
}

// The builders in the chooser's order; a kind without one is offered greyed.
const KindRun kKindRuns[13] = {runStudentRanking,
                               runSubjectBands,
                               runSubjectIndicators,
                               runClassBands,
                               runClassIndicators,
                               runComprehensiveAnalysis,
                               runElsewhere<gradestats::RunJuniorTeacherEvaluation>,
                               runElsewhere<BuildJuniorSchoolEvaluation>,
                               runElsewhere<gradestats::RunSeniorTeacherEvaluation>,
                               runElsewhere<BuildSeniorSchoolEvaluation>,
                               runElsewhere<BuildPrimaryIntegralTable>,
                               runElsewhere<BuildSubjectIntegralTable>,
                               runElsewhere<BuildJointTestComparison>};

} // namespace

// Fields are separated by ';' and matched case-insensitively. With current "Name;Score", field
// "score" returns it unchanged and field "Class" gives "Name;Score;Class". An empty current gives
// just the field.
QString CombinedSortFields(const QString& current, const QString& field) {
    if (current.isEmpty())
        return field;
    if (current.split(';').contains(field, Qt::CaseInsensitive))
        return current;
    return current + ';' + field;
}

TDTotalsF::TDTotalsF(QWidget* owner) : TTotalsFrame(owner) {
    setObjectName("TDTotalsF");
    DTotalsF = this;
    TabCounter = 0;
    // The sort submenus follow "构建新统计(&N)…".
    const QList<QAction*> actions = PopupMenu1->actions();
    // With fewer than two actions, after is null and both submenus are appended at the end.
    QAction* after = actions.size() > 1 ? actions[1] : nullptr;
    singleSort_ = new QMenu(QStringLiteral("单列排序"), this);
    singleSort_->setObjectName("SingleSortMenu");
    combinedSort_ = new QMenu(QStringLiteral("组合排序"), this);
    combinedSort_->setObjectName("CombinedSortMenu");
    // insertMenu puts each submenu before after, so single sort lands ahead of combined sort.
    PopupMenu1->insertMenu(after, singleSort_);
    PopupMenu1->insertMenu(after, combinedSort_);
    // Without a shared module the text keeps its value, and the list is still derived from it.
    runGuarded(this, [this] {
        if (TLDmlBase* dml = sharedDml())
            StudentStateText = gradestats::ReadStudentStateText(dml->ADOConnSys());
        StudentStateList = gradestats::StudentStateListOf(StudentStateText);
    });
}

TDTotalsF::~TDTotalsF() {
    if (DTotalsF == this)
        DTotalsF = nullptr;
}

// Rejects -1, which NewTotal keeps when no kind was chosen or the chooser could not run.
bool TDTotalsF::HasBuilder(int kind) {
    return kind >= 0 && kind < int(std::size(kKindRuns)) && kKindRuns[kind];
}

void TDTotalsF::SetStudentStates(const QString& text) {
    StudentStateText = text;
    StudentStateList = gradestats::StudentStateListOf(text);
}

void TDTotalsF::NewTotal() {
    // -1 survives when there is no shared module or the guarded block fails, and RunKind then does
    // nothing.
    int kind = -1;
    runGuarded(this, [&] {
        TLDmlBase* dml = sharedDml();
        if (!dml)
            return;
        TDNewTolalF chooser(dml->ADOConnTeacher(), dml->ADOConnSys(), this, &TDTotalsF::HasBuilder);
        chooser.SetCheckedStates(StudentStateText);
        chooser.exec();
        // The states are taken after exec whatever the chooser returned as its kind.
        SetStudentStates(chooser.StateText);
        kind = chooser.KindIndex;
    });
    // Runs outside the guard, so the chooser is already destroyed before the kind's own dialog
    // opens.
    RunKind(kind);
}

void TDTotalsF::RunKind(int kind) {
    if (HasBuilder(kind))
        kKindRuns[kind](*this);
}

void TDTotalsF::BuildSortMenus() {
    // Both menus are emptied first, so with no grid or model they stay empty rather than listing
    // an older tab's columns.
    singleSort_->clear();
    combinedSort_->clear();
    if (!CurrentGrid || !CurrentGrid->model())
        return;
    auto* group = new QActionGroup(singleSort_);
    // ExclusiveOptional keeps at most one single sort checked but still lets that one be
    // unchecked.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QAbstractItemModel* model = CurrentGrid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Hidden columns get no entry, and fieldOfTitle skips them too, so titles map back over
        // the same columns.
        if (CurrentGrid->isColumnHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        QAction* combined = combinedSort_->addAction(title, this, [this, c] { CombinedSortItemClick(c); });
        combined->setCheckable(true);
        // The column index in data finds the action on a click, and the title in the tooltip feeds
        // fieldOfTitle.
        combined->setData(c);
        combined->setToolTip(title);
        QAction* single = singleSort_->addAction(title, this, [this, c] { SingleSortItemClick(c); });
        single->setCheckable(true);
        single->setData(c);
        single->setToolTip(title);
        group->addAction(single);
    }
}

// Maps a title back to a dataset field by position: grid column c is taken as dataset column c.
// The first visible column with that header wins, so duplicate titles resolve to the leftmost.
// Returns empty with no grid, no dataset or no match.
QString TDTotalsF::fieldOfTitle(const QString& title) const {
    if (!CurrentGrid || !CurrentDataSet)
        return {};
    QAbstractItemModel* model = CurrentGrid->model();
    for (int c = 0; c < model->columnCount() && c < CurrentDataSet->columnCount(); ++c)
        if (!CurrentGrid->isColumnHidden(c) && model->headerData(c, Qt::Horizontal).toString() == title)
            return CurrentDataSet->column(c).name;
    return {};
}

void TDTotalsF::SingleSortItemClick(int column) {
    const QList<QAction*> singles = singleSort_->actions();
    QAction* clicked = nullptr;
    for (QAction* a : singles)
        if (a->data().toInt() == column)
            clicked = a;
    if (!clicked)
        return;
    // The combined menu is made to show only this column, so it agrees with the single-field sort.
    for (QAction* a : combinedSort_->actions())
        a->setChecked(a->data().toInt() == column);
    const QString field = fieldOfTitle(clicked->toolTip());
    if (field.isEmpty())
        return;
    // Replaces any earlier index fields with this one field.
    runGuarded(this, [&] { CurrentDataSet->setIndexFieldNames(field); });
    // Rechecked because under ExclusiveOptional a click on an already-checked item unchecks it,
    // while the sort itself stays.
    clicked->setChecked(true);
}

void TDTotalsF::CombinedSortItemClick(int column) {
    QAction* clicked = nullptr;
    for (QAction* a : combinedSort_->actions())
        if (a->data().toInt() == column)
            clicked = a;
    if (!clicked)
        return;
    // A combined sort clears every single-sort check, because no single column is the whole order
    // any more.
    for (QAction* a : singleSort_->actions())
        a->setChecked(false);
    const QString field = fieldOfTitle(clicked->toolTip());
    if (field.isEmpty())
        return;
    runGuarded(this, [&] {
        // Appends the field to the current index fields, or leaves them as they are when the field
        // is already among them.
        CurrentDataSet->setIndexFieldNames(CombinedSortFields(CurrentDataSet->indexFieldNames(), field));
    });
    // Rechecked because clicking a checked item would uncheck it even though its field stays in
    // the sort.
    clicked->setChecked(true);
}
