// The automatic class assignment "自动分班处理": entrants go to classes with quotas by score or sex.
#pragma once

#include "common/core/FormBase.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <functional>

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TLSetClassF;
}

// The automatic class assignment "自动分班处理": target classes with a quota each, then the unplaced entrants go
// to them by score in blocks or alternately by sex, each with a new number, while a log shows every step. The
// entrants placed leave the enrolment window's list.
class TLSetClassF : public FormBase<TLSetClassF, QDialog, Ui::TLSetClassF> {
    Q_OBJECT
public:
    // What the enrolment window hands over: how many unplaced entrants it lists, and a function that takes the
    // entrants placed (by ID) off its list.
    struct StudentList {
        int unplaced = 0;
        std::function<void(const QList<qlonglong>&)> removePlaced;
    };
    // The dialog shows the number of unplaced entrants from the start and assigns them.
    TLSetClassF(StudentList students, QWidget* owner);
    ~TLSetClassF() override;

    static const QString& Unset(); // "未设置"
    // Adds the selected class of the class list (all: every class, replacing the targets).
    void AddTargetClasses(bool all);
    // The quota of a target as the user typed it; false (and the old quota back) when it is refused.
    bool setQuota(QTreeWidgetItem* target, const QString& text);
    // Moves a target before another one.
    void moveTarget(QTreeWidgetItem* target, QTreeWidgetItem* before);
    // The lines of the log, in order.
    QStringList logLines() const;

    QMenu* PopupMenu1 = nullptr;

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void N2Click(); // edit the quota
    void D1Click(); // delete the target
    void N1Click(); // clear the targets
    void Button1Click();
    void ClassListViewEdited(QTreeWidgetItem* item, int column);
    void ClassListViewChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSqlDatabase data() const;
    void targetsChanged(const QString& emptyHint);
    void addTarget(QTreeWidgetItem* classItem);
    void removePlaceholder();

    StudentList students_;
    QAction* N2 = nullptr;
    QAction* D1 = nullptr;
    QAction* N1 = nullptr;
    bool settingQuota_ = false;
    bool refused_ = false;
    bool selectionMoved_ = false;
};

extern TLSetClassF* LSetClassF;
