// The check dialog "转入数据检测" of a transfer in: choose the units and students of the file to merge.
#pragma once

#include "common/core/FormBase.h"
#include "transfers/TransferMerge.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QTreeWidgetItem;

namespace Ui {
class TDDataBaseEntryCheckF;
}

// The check dialog of a transfer in: the local class tree, the file's tree with a check box per unit (new units
// checked) and the student changes of the chosen unit; "确定(&O)" merges only the checked units and students.
class TDDataBaseEntryCheckF : public FormBase<TDDataBaseEntryCheckF, QDialog, Ui::TDDataBaseEntryCheckF> {
    Q_OBJECT
public:
    explicit TDDataBaseEntryCheckF(QWidget* parent = nullptr);
    ~TDDataBaseEntryCheckF() override;

    using FormBase::ui;

    bool KeepPhotos = false;
    bool CardData = false;
    bool HealthData = false;

    void LoadDatabases(const QString& localPath, const QString& filePath);
    void BuildChangeList();
    void CollectSelection();
    // Merges the collected choice; true when it succeeded.
    bool MergeSelected();

    // The change entries, with their marks as the user left them.
    QList<transfers::StudentChange>& changes() { return changes_; }
    QSet<QString> SelectedUnits;
    QSet<transfers::StudentKey> SelectedStudents;

public slots:
    void Button1Click();
    void Button2Click();
    void ctvImportUnitChange();
    void lvStudentcvDblClick();
    void N1Click(int tag);

private:
    void MarkNewUnits();
    void SelectUnitInTree(const QString& code);
    void FillStudentChangeList(QTreeWidgetItem* node);
    void rememberMarks();

    QString localPath_;
    QString filePath_;
    QString password_;
    bool loading_ = false;
    QList<transfers::StudentChange> changes_;
    QList<int> shown_; // change entry of each row of the list
};

extern TDDataBaseEntryCheckF* DDataBaseEntryCheckF;

// Shows the check dialog for a file (creating it on the first call of an import).
void ShowDataBaseEntryCheck(const QString& localDB, const QString& file, bool keepPhotos, bool cardData,
                            bool healthData);
void FreeDataBaseEntryCheck();
