// The code-table window "代码数据管理": add, rename and delete code classes and their values.
#pragma once

#include "common/core/FormBase.h"
#include "platform/DataSet.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>

class DataSetModel;
class DbQuery;
class QAction;
class QLabel;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TLCodesF;
}

// The code table XCodeData as the code-table window sees it: classes (one header row each, CodeValue
// "#Keep Kind#") and their values. Names and values reach the database only as bound parameters.
struct CodeClassRow {
    QString name; // CodeTypeName
    int kind = 0; // CodeKind: 0 comes with the database, 1 created by a user
};
// The class headers through the data module's class query, in CodeKind order.
QList<CodeClassRow> readCodeClasses(DbQuery& codeKindQuery);
// Adds the header row of a user class.
void insertCodeClass(const QSqlDatabase& data, const QString& name);
// Renames a class: its header and all its values.
void renameCodeClass(const QSqlDatabase& data, const QString& oldName, const QString& newName);
// Deletes a class: its header and all its values.
void deleteCodeClass(const QSqlDatabase& data, const QString& name);
// True when a row of the class has this value in the field. Table and field must exist (DbError otherwise).
bool codeValueExists(const QSqlDatabase& data, const QString& table, const QString& field, const QString& className,
                     const QVariant& value);
// True when some student has this state.
bool studentsHaveState(const QSqlDatabase& data, int stateId);

extern const char* const kStudentStateClass; // "学生状态"

// The code-table window "代码数据管理": the list of code classes on the left, the values of the selected class
// on the right. Every change is written at once.
class TLCodesF : public FormBase<TLCodesF, QDialog, Ui::TLCodesF> {
    Q_OBJECT
public:
    explicit TLCodesF(QWidget* parent = nullptr);
    ~TLCodesF() override;

    // The class selected last.
    QString CurrentClass;

    // True when a row of the selected class has this value in the field.
    bool ValueExists(const QString& tableName, const QString& fieldName, const QVariant& value);

    // The values of the selected class (the grid's rows).
    DataSet& codes() { return codes_; }
    QString statusText() const;

public slots:
    void FormCreate();
    void ListView1Change();
    void ListView1Edited(QTreeWidgetItem* item);
    void PopupMenu2Popup();
    void BitBtn1Click();     // new class
    void MenuItem3Click();   // delete class
    void BitBtn2Click();     // add value
    void BitBtn4Click();     // change value
    void BitBtn3Click();     // delete value
    void ToolButton7Click(); // help
    void BitBtn6Click();     // close
    void DBGrid1MouseUp(const QPoint& gridPos);
    void DBGrid1DblClick();
    void DBGrid1KeyDown(int key);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormClose();
    // Shows the input box; true and the typed text on OK.
    bool inputText(const QString& caption, const QString& prompt, const QString& defaultText, int maxLength,
                   QString* text);
    // When the selected class already holds the value: a beep and the message, and true.
    bool refuseExistingValue(const QString& value, const char* message);
    QTreeWidgetItem* addClassItem(const QString& name, int kind);
    QTreeWidgetItem* selectedClass() const;
    void setValueButtons(bool enabled);
    void showStatus();
    // Makes the grid's current row the dataset's current row, or the other way round.
    void takeGridRow();
    void showDataSetRow();
    // Takes the grid's current row; true when the selected class has a current value to change or delete.
    bool takeCurrentValue();
    QSqlDatabase data() const;

    DataSet codes_;
    DataSetModel* codesModel_ = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QLabel* statusPanel0_ = nullptr;
    QPoint lastMouseUp_{-1, -1};
    bool filling_ = false;
};

extern TLCodesF* LCodesF;
