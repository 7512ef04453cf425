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

} // namespace movement
