// The movement dialogs differing only in texts: lending, transfer out, suspension, leaving, death, loss, class moves.
#pragma once

#include "movements/AttributeGridDialog.h"

// The dialogs of the batch movements over the chosen students that differ from the frame only in their texts, rows
// and movement: the six of a student leaving the class, and the three class moves within a school (with a target
// class of the school whose graduation date the move compares).

// "学生借出管理": lending out.
class TDOutClassF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDOutClassF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生转出管理": transfer out.
class TDOutSchF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDOutSchF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生休学管理": suspension.
class TDStopClassF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDStopClassF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生退学管理": leaving school.
class TDLeaveSchF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDLeaveSchF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "死亡学生管理": death.
class TDDiedF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDDiedF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生流失管理": loss.
class TDMissofF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDMissofF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生降级管理理": demotion.
class TDOptGradeF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDOptGradeF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生跳级处理": grade skip.
class TDSkipGradeF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDSkipGradeF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};

// "学生转班管理": class change.
class TDChangeClassF : public AttributeGridDialog {
    Q_OBJECT
public:
    explicit TDChangeClassF(const MovementSelection& selection, QWidget* parent = nullptr);
    static const AttributeDialogSetup& Setup();
};
