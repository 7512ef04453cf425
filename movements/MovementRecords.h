// The movements of the daily-management window, each one record for the batch run.
#pragma once

#include "movements/MovementModel.h"

// The movements of the daily-management window, each one record for the batch run.
namespace movement {

// Rewards and punishments: a record per student into XHortation / XPunish with the student's current class, in
// list order; no journal row, no change of the student.
const MovementRecord& hortationRecord();
const MovementRecord& punishRecord();

// Roll cancellation: the journal's exit row "学籍注销" dated today, and the student's row deleted.
const MovementRecord& rollCancelRecord();

// The leaving movements: a record in the movement's table with the class left, the journal's exit row, and the
// student's row given the movement's state and kind, or deleted.
const MovementRecord& lendOutRecord();     // XOutClassJ, "JC", kind 3
const MovementRecord& transferOutRecord(); // XOutClassZ, deleted
const MovementRecord& suspensionRecord();  // XStopClass, "XX", kind 2
const MovementRecord& leavingRecord();     // XLeaveSchool, deleted
const MovementRecord& deathRecord();       // XDied, deleted
const MovementRecord& lossRecord();        // XLost, "LS", kind 2

// The class moves within a school: a record in the movement's table, the journal's exit and entry rows, and the
// student's row moved into the target class with kind 1 (a new number after a demotion or a grade skip).
const MovementRecord& demotionRecord();    // XDegrade, target graduates later
const MovementRecord& gradeSkipRecord();   // XSkipGrade, target graduates earlier
const MovementRecord& classChangeRecord(); // XChgClass, same graduation, number kept

// The take-ins: a new student in the target class with a new number, the movement's record and the journal's entry
// row. The texts carry the student's name where the counts of a batch would stand.
MovementRecord borrowInRecord(const QString& name);   // XInClassJ, "JR"
MovementRecord transferInRecord(const QString& name); // XInClassZ, "ZR"

// The moves to a class of another school of the district. The attributes: OutDate (the date), To (the target
// school's name), From (the source school's name), Note (the memo, also when empty).
const MovementRecord& districtTransferRecord(); // XOutClassZ and XInClassZ; the row moved, "ZR", kind 1
const MovementRecord& districtBorrowRecord();   // XOutClassJ and XInClassJ; "JC", kind 3, and a copy "JR", kind 1

// The wizards that bring a student back by closing the open record the entry names.
const MovementRecord& resumptionRecord(); // XStopClass -> XResumeClass, "FX"
const MovementRecord& recoveryRecord();   // XLost -> XUnLost, "HS"
const MovementRecord& returnRecord();     // XOutClassJ, "JF"

} // namespace movement
