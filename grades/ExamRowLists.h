// The pass and fail lists of the exam centre's rows: windows of the program above, handed over at start-up.
#pragma once

#include <QString>
#include <functional>

class DataSet;
class QWidget;

// The pass and fail list windows live in a folder above this one: the program hands their openers over at start-up,
// and a list without its opener leaves its command disabled.
namespace grades {

// Shows the list of the score rows over owner, captioned as given.
using RowListOpener = std::function<void(QWidget* owner, const QString& caption, const DataSet& scores, int examId)>;
void SetRowListOpeners(RowListOpener passList, RowListOpener failList);

enum class RowList { Pass, Fail };

// True when the program handed the list's opener over.
bool HasRowList(RowList list);

// Opens the list of the rows of the unit captioned unitCaption over owner, captioned by the unit and the list's
// title; a unit without rows is named to the clerk instead. Nothing happens without the list's opener or rows.
void OpenRowList(QWidget* owner, RowList list, const DataSet* rows, const QString& unitCaption, int examId);

} // namespace grades
