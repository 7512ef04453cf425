/*
 * Runs the statistics centre. It registers itself in the LTotalsF pointer and maps the chooser's
 * kind index onto one of the seven statistics. Three kinds open their own wizard, modal and
 * guarded, with this frame as centre. The other four first ask for units in the unit dialog and
 * then call BuildTotal with a builder lambda. A cancelled chooser or unit dialog builds nothing.
 */
#include "cards/LTotals.h"

#include "cards/LNewTolal.h"
#include "cards/LSeleTtlClass.h"
#include "cards/LTAgeSection.h"
#include "cards/LTExceptDtl.h"
#include "cards/LTStudBase.h"
#include "common/core/CommandGuard.h"

// Points at the live centre; it is set by the constructor and cleared by the destructor.
TLTotalsF* LTotalsF = nullptr;

TLTotalsF::TLTotalsF(QWidget* owner) : TTotalsFrame(owner) {
    setObjectName("TLTotalsF");
    LTotalsF = this;
}

// The pointer is cleared only while it still points at this frame, so a newer centre stays
// registered.
TLTotalsF::~TLTotalsF() {
    if (LTotalsF == this)
        LTotalsF = nullptr;
}

void TLTotalsF::NewTotal() {
    int kind = -1;
    {
        // The chooser lives in its own scope, so it is destroyed before the statistic starts.
        TLNewTolalF chooser(this);
        chooser.exec();
        kind = chooser.SelectedKind;
    }
    RunKind(kind);
}

void TLTotalsF::RunKind(int kind) {
    // The kinds in the chooser's order; any other value (the chooser cancelled) builds nothing.
    switch (kind) {
    case 0:
        return RunStudBaseTotal();
    case 1:
        return BuildStateTotal();
    case 2:
        return RunAgeSectionTotal();
    case 3:
        return RunExceptDtlTotal();
    case 4:
        return BuildRatioTotal();
    case 5:
        return BuildHortationTotal();
    case 6:
        return BuildPunishTotal();
    default:
        return;
    }
}

// Each wizard is built with this frame as its centre, shown modally, and destroyed when exec
// returns, all inside runGuarded.
template <class Wizard> void TLTotalsF::runWizard() {
    runGuarded(this, [this] {
        Wizard wizard(this);
        wizard.exec();
    });
}

void TLTotalsF::RunStudBaseTotal() {
    runWizard<TLTStudBaseF>();
}

void TLTotalsF::RunAgeSectionTotal() {
    runWizard<TLTAgeSectionF>();
}

void TLTotalsF::RunExceptDtlTotal() {
    runWizard<TLTExceptDtlF>();
}

bool TLTotalsF::chooseUnits(const QString& title, QList<TotalUnit>* units) {
    bool executed = false;
    runGuarded(this, [&] {
        TLSeleTtlClassF dialog(this);
        dialog.setWindowTitle(title);
        dialog.exec();
        executed = dialog.Executed;
        // Units are appended only after Execute, pairing UnitCodes[i] with UnitNames[i]; the loop
        // adds to whatever units already holds.
        for (int i = 0; executed && i < dialog.UnitCodes.size(); ++i)
            units->append({dialog.UnitCodes[i], dialog.UnitNames[i]});
    });
    return executed;
}

void TLTotalsF::buildCategoryTotal(const CategoryTotal& kind) {
    QList<TotalUnit> units;
    if (!chooseUnits(QString::fromUtf8(kind.title), &units))
        return;
    // The unit list is copied into the builder, and kind is captured by reference.
    BuildTotal(QString::fromUtf8(kind.captionBase), [&kind, units](const QSqlDatabase& connection, Progress& progress) {
        return ::buildCategoryTotal(connection, kind, units, progress);
    });
}

void TLTotalsF::BuildStateTotal() {
    buildCategoryTotal(kStateTotal);
}

void TLTotalsF::BuildHortationTotal() {
    buildCategoryTotal(kHortationTotal);
}

void TLTotalsF::BuildPunishTotal() {
    buildCategoryTotal(kPunishTotal);
}

void TLTotalsF::BuildRatioTotal() {
    QList<TotalUnit> units;
    if (!chooseUnits(QStringLiteral("学生异动比率统计"), &units))
        return;
    BuildTotal(QStringLiteral("学生异动比率统计表"), [units](const QSqlDatabase& connection, Progress& progress) {
        return buildRatioTotal(connection, units, progress);
    });
}
