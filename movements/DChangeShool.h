// The transfer "学生区(县)内转学管理" and borrowing "学生区(县)内借读管理" into a class of another school.
#pragma once

#include "common/core/FormBase.h"
#include "movements/MovementBatch.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

namespace Ui {
class TDChangeShoolF;
}

// The moves of the chosen students into a class of another school of the district: the transfer "学生区(县)内转学管理"
// (the student's row moves into the class with a new number) and, in TDBorrowOutClassF, the borrowing (the row stays
// lent out and a copy enters the class). The date is typed in three boxes, the class picked in a tree of every school.
class TDChangeShoolF : public FormBase<TDChangeShoolF, QDialog, Ui::TDChangeShoolF> {
    Q_OBJECT
public:
    explicit TDChangeShoolF(const MovementSelection& selection, QWidget* parent = nullptr);
    ~TDChangeShoolF() override;

    QString DateText; // yyyy-MM-dd, or empty
    bool ClassChosen = false;
    QString TargetSchoolName;
    int TargetClassID = 0;
    QString TargetClassName;
    QString SourceSchoolName;
    bool TreeLoaded = false;

    // A date part typed as v, brought into its range: the month by 12, the day by 31 (0 becomes the modulus), the
    // year (modulus 2050) by its last two digits, 2000 + d up to 50 and 1900 + d above; two digits at least.
    static QString NormalizeDatePart(int v, int modulus);
    QString ComposeDate() const;
    bool CanConfirm() const;
    // The school at or above the tree's chosen node: its name, or its UnitCode; empty without one.
    static QString GetSchoolOfSelectedNode(const QTreeWidget* tree, bool asCode);

    // What a date box does when it is left.
    void BornDateExit(QLineEdit* box, int modulus);
    static const char* const kBadDate;

public slots:
    void Button1Click();
    void TreeView1Change();

protected:
    TDChangeShoolF(const MovementSelection& selection, bool borrow, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButton();

    MovementSelection selection_;
    bool borrow_ = false;
    bool inExit_ = false;
};

// "学生区(县)内借读管理".
class TDBorrowOutClassF : public TDChangeShoolF {
    Q_OBJECT
public:
    explicit TDBorrowOutClassF(const MovementSelection& selection, QWidget* parent = nullptr);
};
