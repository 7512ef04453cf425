// Moves the selected items of one list to another, as the two-list windows do.
#pragma once

class QTreeWidget;

// Moves the selected items of one list to the end of another, in list order, and returns how many moved. Whole
// lists are taken and given back, so that moving thousands of items costs no more than listing them. reselect:
// the item now standing where the first selected one stood (or the last item) is selected, ready to move next.
int moveSelectedItems(QTreeWidget* from, QTreeWidget* to, bool reselect);
