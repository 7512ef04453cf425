// The sizes of the text columns of the tables the programs make: typing into a cell stops there.
#pragma once

#include <QString>

class DataSetModel;

// Gives every column of the model whose field has a size in the table (as the sign-up and health tables were first
// laid out; the table's name in any letter case) that size as the most characters typed or pasted into its editors
// (a stored value longer than that is taken whole).
void limitToFieldSizes(DataSetModel& model, const QString& table);
