/*
 * Generates the student cards or the photo sheet of chosen students from a template workbook. The
 * constructor wires the three generate buttons and hands the tree, lists, labels, buttons and
 * gauges to setUp of CardStudentsDialog. Each button passes a default name and a generator taking
 * the target to generateInto. Each generator builds its job from a template file and the target
 * through jobFor, then runs the matching generate function under runGeneration, with the teacher
 * connection and a progress callback.
 */
#include "cards/DStuKp.h"

#include "cards/PhotoSheet.h"
#include "cards/StudentCards.h"
#include "common/core/CommandGuard.h"
#include "common/setup/CardTemplates.h"
#include "rollkeep/base/LDml.h"

#include "ui_DStuKp.h"

TDStuKpF* DStuKpF = nullptr;

namespace {

// The teacher connection is fetched each time a generation runs, not once when the dialog is
// built.
QSqlDatabase teacherData() {
    return rollkeep::LDmlF->ADOConnTeacher();
}

} // namespace

TDStuKpF::TDStuKpF(QWidget* parent) : FormBase(this, &DStuKpF, parent) {
    connectGuarded(ui->Button1, &QPushButton::clicked, this, &TDStuKpF::Button1Click);
    connectGuarded(ui->Button4, &QPushButton::clicked, this, &TDStuKpF::Button4Click);
    connectGuarded(ui->Button3, &QPushButton::clicked, this, &TDStuKpF::Button3Click);
    setUp({ui->TreeView1,
           ui->ListView1,
           ui->ListView2,
           ui->Label2,
           ui->Label3,
           QStringLiteral("要生成学籍卡片的学生："),
           ui->SpeedButton1,
           ui->SpeedButton2,
           ui->SpeedButton3,
           ui->SpeedButton4,
           {ui->Button1, ui->Button4, ui->Button3},
           ui->Button2,
           ui->Gauge,
           ui->Label4,
           ui->Gauge1});
}

TDStuKpF::~TDStuKpF() = default;

void TDStuKpF::Button1Click() {
    generateInto(student_cards::kindInfo(student_cards::Kind::Primary).defaultName,
                 [this](const QString& target) { return GeneratePrimaryCards(target); });
}

void TDStuKpF::Button4Click() {
    generateInto(student_cards::kindInfo(student_cards::Kind::Secondary).defaultName,
                 [this](const QString& target) { return GenerateSecondaryCards(target); });
}

void TDStuKpF::Button3Click() {
    generateInto(QStringLiteral("学生照片"), [this](const QString& target) { return GeneratePhotoSheet(target); });
}

// Both card kinds go through generateCards and differ only in their Kind.
bool TDStuKpF::GeneratePrimaryCards(const QString& target) {
    return generateCards(student_cards::Kind::Primary, target);
}

bool TDStuKpF::GenerateSecondaryCards(const QString& target) {
    return generateCards(student_cards::Kind::Secondary, target);
}

bool TDStuKpF::generateCards(student_cards::Kind kind, const QString& target) {
    // The kind's templateFile picks the primary or secondary template, and the job pairs that
    // template's job for the target with the kind.
    const student_cards::Job job{jobFor(student_cards::kindInfo(kind).templateFile, target), kind};
    return runGeneration(
        [&](const card_workbook::Progress& progress) { return student_cards::generate(teacherData(), job, progress); },
        target);
}

bool TDStuKpF::GeneratePhotoSheet(const QString& target) {
    // The photo sheet has its own template file and job type, but it runs under runGeneration just
    // as the cards do.
    const photo_sheet::Job job = jobFor(card_templates::photoSheetFileName(), target);
    return runGeneration(
        [&](const card_workbook::Progress& progress) { return photo_sheet::generate(teacherData(), job, progress); },
        target);
}
