// The attribute-grid dialog frame of the movements: one row per attribute; OK runs the movement.
#pragma once

#include "common/core/FormBase.h"
#include "movements/MovementBatch.h"
#include "platform/DataSet.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>

class DataSetModel;
class QAction;
class QMenu;

namespace Ui {
class AttributeGridDialog;
}

// What an attribute row offers besides the code values of its caption: today's date, or the classes of the
// school the dialog works for, or of every school.
enum class AttributeKind { Text, Date, ClassOfSchool, ClassOfAllSchools };

struct AttributeRow {
    QString caption; // F1: shown, and the code class whose values the pick list offers
    QString column;  // F3: the column of the movement table that receives the value
    AttributeKind kind = AttributeKind::Text;
};

// One dialog built on the frame: its texts, its rows and the movement it runs.
struct AttributeDialogSetup {
    QString objectName;
    QString caption;
    QString word; // the attribute word of the placeholder and of the missing-value message
    QString instruction;
    QString studentsLabel;
    QString column1Title;
    QString column2Title;
    int column1Width = 200;
    int column2Width = 350;
    QString okText = "确定(&O)";
    QString cancelText = "取消(&C)";
    QList<AttributeRow> rows;
    bool acceptEmpty = false;   // an emptied value passes the first check (rewards and punishments)
    bool needsOverDate = false; // a class without a graduation date cannot be picked (the class moves)
    bool showStudents = true;   // the header names the chosen students
    QString badDate;
    QString question;
    const movement::MovementRecord* record = nullptr;
};

// The reward and punishment dialogs, alike around their word ("奖励", "处罚"): kind, unit, date and note rows
// with the texts made of the word, the dialog's date column, its question and its record.
AttributeDialogSetup conductDialogSetup(const QString& objectName, const QString& word, const QString& dateColumn,
                                        const QString& question, const movement::MovementRecord& record);

// The attribute-grid dialog frame: a two-column grid with one row per attribute of a movement, its caption on the
// left and its value on the right, typed (at most 50 bytes in GB2312) or picked from a pop-up list of code values,
// today's date or classes. OK checks the values, asks, runs the movement over the students the dialog was given and
// shows the result log.
class AttributeGridDialog : public FormBase<AttributeGridDialog, QDialog, Ui::AttributeGridDialog> {
    Q_OBJECT
public:
    AttributeGridDialog(const AttributeDialogSetup& setup, const MovementSelection& selection,
                        QWidget* parent = nullptr);
    ~AttributeGridDialog() override;

    // The value width of the attribute table, in GB2312 bytes.
    static constexpr int kValueBytes = 50;

    // The class last picked from a class menu; 0, empty and null until one is.
    int TargetClassID = 0;
    QString TargetClassName;
    QDate TargetOverDate;
    // Set once OK has passed the first check: the movement table was opened, and the reward and punishment windows
    // show it when the dialog has gone.
    bool RecordTableOpened = false;

    QString placeholder() const;
    // The attribute table: FID, F1 caption, F2 value, F3 column, in FID order.
    DataSet& ClientDataSet1() { return attributes_; }
    QMenu* PopupMenu1 = nullptr;
    // The names of the students, joined by ",".
    QString studentNames() const { return studentNames_; }
    // The last run, and whether one happened.
    const movement::RunResult& lastRun() const { return lastRun_; }
    bool hasRun() const { return hasRun_; }

public slots:
    void Button1Click();
    void Button2Click();
    void DBGrid1DblClick();
    void DBGrid1MouseUp(const QPoint& gridPos);
    // Ctrl+Delete is swallowed (Enter is the grid's, as in every editing grid). True when the key was handled.
    bool DBGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers);

public:
    // The message of a class row typed rather than picked (%1 its caption), and of a picked class without a
    // graduation date where the movement compares them.
    static const char* const kClassNotPicked;
    static const char* const kClassWithoutOverDate;

protected:
    // Runs the movement with the collected values; the members that do more override it.
    virtual void runMovement(const QList<movement::AttributeValue>& values);
    // Every value back at the placeholder and no class remembered.
    void resetValues();
    // True when a value was entered: Escape asks before it drops the entries then.
    virtual bool entriesMade() const;
    movement::TargetClass target() const { return {TargetClassID, TargetClassName, TargetOverDate}; }
    const AttributeDialogSetup& setup() const { return setup_; }
    const MovementSelection& selection() const { return selection_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(const AttributeRow& row);
    QString valueAt(int row) const;
    void setValueAt(int row, const QString& value);
    // A class picked from a class menu for the row.
    void pickClass(int row, QAction* item);
    void refuse(const QString& message);
    void showStudentNames();

    AttributeDialogSetup setup_;
    MovementSelection selection_;
    DataSet attributes_;
    DataSetModel* model_ = nullptr;
    QString studentNames_;
    QPoint lastMouseUp_; // in grid coordinates
    movement::RunResult lastRun_;
    bool hasRun_ = false;
};
