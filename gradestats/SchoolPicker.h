// The schools of a statistic: those not chosen and those chosen, with counts of pupils where asked.
#pragma once

#include <QIcon>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The schools of a statistic: the schools not chosen (ListView1) and those chosen (ListView2, in the order they
// were added), moved with ">", ">>", "<" and "<<". With counts, each school also shows a count of pupils before
// its name, edited in place with a double click.
class SchoolPicker : public QWidget {
    Q_OBJECT
public:
    SchoolPicker(bool withCounts, QWidget* parent);

    QTreeWidget* ListView1 = nullptr;
    QTreeWidget* ListView2 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // >
    QToolButton* SpeedButton2 = nullptr; // >>
    QToolButton* SpeedButton3 = nullptr; // <
    QToolButton* SpeedButton4 = nullptr; // <<

    // Fills a list with the units of a kind (0 schools, 1 classes, 2 graduated classes) in name order; no units
    // leave it as it was.
    void FillSchoolList(const QSqlDatabase& data, QTreeWidget* list, int unitKind = 0);
    // Moves the selected items of one list to the end of the other, then selects the item at the first moved one's
    // place.
    void MoveSelectedSchools(QTreeWidget* from, QTreeWidget* to);
    // Sets every school's count, in both lists, to the pupils of its classes in the examination who belonged to
    // them from the start, present or gone.
    void RefreshSchoolCounts(const QSqlDatabase& data, const QString& gradeTableName);

    // Count editing: a double click starts editing the current item's count; the end of editing checks it.
    void ListView1DblClick(QTreeWidget* list);
    void ListView1Edited(QTreeWidgetItem* item);

    int chosenCount() const;
    QStringList chosenCodes() const;
    QStringList chosenNames() const;
    QStringList chosenCounts() const;

signals:
    void chosenChanged();

private:
    QTreeWidgetItem* addSchool(QTreeWidget* list, const QString& code, const QString& name);
    int nameColumn() const { return withCounts_ ? 1 : 0; }
    bool withCounts_;
    QList<QIcon> images_;
};
