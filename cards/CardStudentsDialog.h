// What the card-workbook windows share: class tree, students moved to a chosen list, target file, progress.
#pragma once

#include "cards/CardWorkbook.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the windows that fill card workbooks share: the class tree, the class's students on the left and the chosen
// ones on the right (moved by buttons, double clicks and drags, with selection menus), the choice of the target
// file, and a generation run behind the progress panel. The window's own layout holds the controls; it hands them
// over with setUp once its layout is built.
class CardStudentsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardStudentsDialog(QWidget* parent = nullptr);
    ~CardStudentsDialog() override;

    QString TitleText;    // the top unit of the class tree
    QString UnitCode;     // of the last selected node
    QString ClassID;      // of the last selected class node
    QString ClassCaption; // of the last selected class node

    void LoadClassStudents();
    void FillStudentList();
    void AddNoStudentItem();
    void MoveSelectedItems(QTreeWidget* source, QTreeWidget* target);
    void SetListSelection(QTreeWidget* list, int tag);

public slots:
    void TreeView1Change(QTreeWidgetItem* node);

protected:
    struct Controls {
        QTreeWidget* tree = nullptr;
        QTreeWidget* left = nullptr;
        QTreeWidget* right = nullptr;
        QLabel* studentsLabel = nullptr; // above the left list
        QLabel* chosenLabel = nullptr;   // above the right list
        QString chosenCaption;           // its text, followed by "[count]" while students are chosen
        QToolButton* moveOne = nullptr;
        QToolButton* moveAll = nullptr;
        QToolButton* backOne = nullptr;
        QToolButton* backAll = nullptr;
        QList<QPushButton*> generate; // enabled while students are chosen
        QPushButton* close = nullptr;
        QWidget* gauge = nullptr; // the progress panel
        QLabel* gaugeLabel = nullptr;
        QProgressBar* gaugeBar = nullptr;
    };
    // Connects the controls, fills the class tree and selects its first deepest node.
    void setUp(const Controls& controls);

    // A generate button's command: asks for the target file, starting from defaultName in UserExcel (the chosen
    // path with its extension replaced by ".xlsx"; an existing file is replaced only when the user says so), then
    // generates into it. Cancelling or No ends the command.
    void generateInto(const QString& defaultName, const std::function<bool(const QString& target)>& generate);
    // The workbook of the chosen students, in the right list's order, from the template of SysExcel beside the
    // program.
    card_workbook::Job jobFor(const QString& templateFile, const QString& target) const;
    // Runs a generation behind the progress panel and shows its message; once the workbook is saved, opens it
    // with the spreadsheet program as every exported workbook is opened (openExportedWorkbook) and closes the window
    // (true). A failed one leaves the window as it was.
    bool runGeneration(const std::function<card_workbook::Result(const card_workbook::Progress&)>& generate,
                       const QString& target);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chooseTarget(const QString& defaultName);
    void afterMove();
    bool hasPlaceholder() const;
    Controls c_;
    bool treeReady_ = false;
};
