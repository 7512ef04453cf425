/*
 * Wires the pages shared by the statistic wizards. The next button follows the unit count and back
 * returns to page 0. Each wizard's own ExecuteClick passes its build to the statistics centre
 * through runTotal, and the wizard is accepted only when the centre reports success.
 */
#include "cards/TotalWizard.h"

#include "cards/UnitSelection.h"
#include "common/core/CommandGuard.h"
#include "rollkeep/base/LDml.h"

#include <QAbstractButton>
#include <QStackedWidget>

int TotalWizard::currentPage() const {
    // Before setupWizard has found the page control, the wizard reports page 0.
    return pages_ ? pages_->currentIndex() : 0;
}

void TotalWizard::setupWizard() {
    pages_ = findChild<QStackedWidget*>("PageControl1");
    units_ = findChild<UnitSelection*>("UnitSelection1");
    auto* next = findChild<QAbstractButton*>("NextButton");
    pages_->setCurrentIndex(0);
    next->setEnabled(false);
    // The lambda captures the button, so every unitsChanged signal sets it again: it is enabled
    // while the count is above zero and disabled at zero.
    connect(units_, &UnitSelection::unitsChanged, next, [next](int count) { next->setEnabled(count > 0); });
    connectGuarded(next, &QAbstractButton::clicked, this, &TotalWizard::NextClick);
    connectGuarded(findChild<QAbstractButton*>("BackButton"), &QAbstractButton::clicked, this, &TotalWizard::BackClick);
    connectGuarded(findChild<QAbstractButton*>("ExecuteButton"), &QAbstractButton::clicked, this,
                   &TotalWizard::ExecuteClick);
    for (const char* cancel : {"CancelButton1", "CancelButton2"})
        connect(findChild<QAbstractButton*>(cancel), &QAbstractButton::clicked, this, &QDialog::reject);
    if (rollkeep::LDmlF)
        units_->load(rollkeep::LDmlF->ADOConnTeacher());
}

void TotalWizard::NextClick() {
    // The click is checked again here because the button's enabled state alone does not stop a
    // call from code.
    if (units_->count() > 0)
        pages_->setCurrentIndex(1);
}

void TotalWizard::BackClick() {
    pages_->setCurrentIndex(0);
}

void TotalWizard::runTotal(const QString& captionBase, const TTotalsFrame::TotalBuild& build) {
    // Without a centre nothing runs and the wizard stays open; accept follows only a true result
    // from BuildTotal.
    if (centre_ && centre_->BuildTotal(captionBase, build, this))
        accept();
}
