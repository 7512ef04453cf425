/*
 * Builds and shows, modally, the list of pupils who passed every tested subject or who failed at
 * least one, from the score rows and examination the caller passes. The pass list's table and
 * columns depend on the examination's scored subjects, so they are defined when the list is built.
 * The fail list's columns are fixed, so its constructor defines them. Each list then fills its
 * table from the scores and the tested subjects and puts the counts in the status bar.
 */
#include "gradestats/DSetIfPassExam.h"

#include "common/core/CommandGuard.h"
#include "common/core/Hourglass.h"
#include "common/core/SharedRoutines.h"
#include "markkeep/base/LDml.h"

#include <QLabel>
#include <QTableView>

TDSetIfPassExamF* DSetIfPassExamF = nullptr;
TDSetIfNoPassExamF* DSetIfNoPassExamF = nullptr;

using namespace gradestats;

namespace {

// With no data module, an invalid default connection is returned instead of dereferencing null.
QSqlDatabase dataConnection() {
    return markkeep::LDmlF ? markkeep::LDmlF->ADOConnTeacher() : QSqlDatabase();
}

// Shows a list window built by build; a list that cannot be built shows why and is not shown.
template <class Window, class Build> void showList(QWidget* owner, const QString& caption, const Build& build) {
    Window window(owner);
    window.setWindowTitle(caption);
    // built stays false when build fails inside runGuarded, so a half-filled window is never
    // shown.
    bool built = false;
    runGuarded(owner, [&] {
        HourglassCursor hourglass;
        build(window);
        built = true;
    });
    if (!built)
        return;
    // The widths of the list are set in pixels: a student number or a title wider than its column is not cut.
    WidenGridColumnsToFit(window.template findChild<QTableView*>("DBGrid1"));
    // The window lives on the stack, so it is freed as soon as exec returns.
    window.exec();
}

} // namespace

TDSetIfPassExamF::TDSetIfPassExamF(QWidget* owner) : TPassFailListF(owner) {
    setObjectName("TDSetIfPassExamF");
    DSetIfPassExamF = this;
}

TDSetIfPassExamF::~TDSetIfPassExamF() {
    if (DSetIfPassExamF == this)
        DSetIfPassExamF = nullptr;
}

void TDSetIfPassExamF::DefineDataSet(int examId) {
    DefinePassTable(ClientDataSet1, ScoredSubjects(dataConnection(), examId));
}

void TDSetIfPassExamF::DefineColumns() {
    TPassFailListF::DefineColumns({}, 45);
}

// The table is defined per call, so its subject columns follow examId; the fill then uses the
// tested subjects of the same examination.
void TDSetIfPassExamF::BuildPassList(const DataSet& scores, int examId) {
    DefineDataSet(examId);
    DefineColumns();
    const QList<TestedSubject> tested = TestedSubjects(dataConnection(), examId);
    FillPassList(scores, tested, ClientDataSet1);
    // Panel 0 counts every score row passed in; panel 1 counts the rows the fill kept.
    StatusPanel(0)->setText(TakersText(scores.rowCount()));
    StatusPanel(1)->setText(PassedText(ClientDataSet1->rowCount()));
}

TDSetIfNoPassExamF::TDSetIfNoPassExamF(QWidget* owner) : TPassFailListF(owner) {
    setObjectName("TDSetIfNoPassExamF");
    DSetIfNoPassExamF = this;
    // The fail table and its columns do not depend on the examination, so they are set up once
    // here, and BuildFailList only fills them.
    DefineDataSet();
    DefineColumns();
}

TDSetIfNoPassExamF::~TDSetIfNoPassExamF() {
    if (DSetIfNoPassExamF == this)
        DSetIfNoPassExamF = nullptr;
}

void TDSetIfNoPassExamF::DefineDataSet() {
    DefineFailTable(ClientDataSet1);
}

void TDSetIfNoPassExamF::DefineColumns() {
    // Beyond the shared columns, the fail list adds a failed-subject count and the failed
    // subjects' details.
    TPassFailListF::DefineColumns({{QStringLiteral("未及格科目数"), 60}, {QStringLiteral("未及格科目明细"), 624}}, 60);
}

void TDSetIfNoPassExamF::BuildFailList(const DataSet& scores, int examId) {
    const QList<TestedSubject> tested = TestedSubjects(dataConnection(), examId);
    FillFailList(scores, tested, ClientDataSet1);
    StatusPanel(0)->setText(TakersText(scores.rowCount()));
    StatusPanel(1)->setText(FailedText(ClientDataSet1->rowCount()));
}

void ShowPassList(QWidget* owner, const QString& caption, const DataSet& scores, int examId) {
    showList<TDSetIfPassExamF>(owner, caption, [&](TDSetIfPassExamF& window) { window.BuildPassList(scores, examId); });
}

void ShowFailList(QWidget* owner, const QString& caption, const DataSet& scores, int examId) {
    showList<TDSetIfNoPassExamF>(owner, caption,
                                 [&](TDSetIfNoPassExamF& window) { window.BuildFailList(scores, examId); });
}
