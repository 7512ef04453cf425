// Runs a movement over a batch of students, on a worker thread behind a progress window, and shows its log.
#pragma once

#include "common/core/ClassTree.h"
#include "movements/MovementModel.h"

#include <QList>
#include <QString>

class QWidget;

// What a movement dialog is given by the window that opens it.
struct MovementSelection {
    QList<movement::MovementStudent> students; // the chosen entries of the student list, in list order
    ClassNodeInfoPtr sourceNode;               // the node chosen in the class tree
    QString schoolCode;                        // UnitCode of the school above it
};

// Runs a movement on the data module's database: a few students at once, more on a worker thread behind a
// progress window over owner, so the windows keep painting.
movement::RunResult runMovementBatch(QWidget* owner, const movement::MovementRecord& record,
                                     const movement::RunInput& input);

// The result log of a run, shown modally over owner and freed when the user closes it.
void showRunLog(QWidget* owner, const movement::RunResult& result);
