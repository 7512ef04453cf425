// The editable trial table of the admission imports and the import of its rows.
#pragma once

#include "roll/AdmissionImport.h"

#include <QObject>
#include <functional>

class QLabel;
class QProgressBar;
class QTableWidget;
class QTreeWidget;
class QTreeView;
class QFileSystemModel;
class QWidget;

// The editable trial table of the admission imports: the grid showing the trial rows (columns from the admission
// fields), its header with the row count, edits checked against each field's type, and the import of the rows.
class ImportTrialGrid : public QObject {
    Q_OBJECT
public:
    // header shows headerText, followed by "记录数【:" + count + "】" while there are rows.
    ImportTrialGrid(QTableWidget* grid, QLabel* header, const QString& headerText,
                    const QList<admission_import::Field>& fields);

    admission_import::TrialTable table;
    // Called after every change of the rows, with whether there are any.
    std::function<void(bool hasRows)> changed;

    // Shows the rows again after the table changed.
    void refresh();
    void deleteCurrent();
    void clear();
    // Reads the source rows first..last into the table (runTrial), the progress bar showing the rows read.
    admission_import::TrialOutcome readRows(const legacy_tables::Table& source, int first, int last,
                                            const QList<admission_import::Mapping>& mappings, QProgressBar* progress);
    // Writes the rows into the admission list, a value still in a cell's editor among them; shows "导入数据成功!" or
    // "导入数据失败!请重试" (nothing written then). False, with nothing written, when that value is refused.
    bool importRows(QWidget* window, const QList<admission_import::Mapping>& mappings, QProgressBar* progress);

private:
    void edited(int row, int column);

    QTableWidget* grid_;
    QLabel* header_;
    QString headerText_;
    bool filling_ = false;
};

// The message boxes of the trials and imports.
void showImportMessage(QWidget* parent, const QString& text);
// A trial or source value as the grids show it (dates as yyyy-MM-dd).
QString shownImportValue(const QVariant& value);

// The lists of the import windows: the admission fields (name, caption, type), and the mappings (source, "→",
// caption, type) with their popup menu "全清(&A)" / "删除(&D)", offered only while there are mappings; removing
// calls changed().
void fillFieldList(QTreeWidget* list, const QList<admission_import::Field>& fields);
void showMappings(QTreeWidget* list, const admission_import::MappingTable& mappings);
void attachMappingMenu(QTreeWidget* list, admission_import::MappingTable* mappings,
                       const std::function<void()>& changed);

// The file list of the import windows, starting in the home folder, with the types of its files told by their names
// only: a double-click on a file calls chosen with its path (errors it throws reported as every command's are), but
// on one of the install's databases or a file beside one, which is refused. Returns the model, whose name filters the
// window sets.
QFileSystemModel* attachFileList(QTreeView* view, const std::function<void(const QString&)>& chosen);
