// The sizes of the text columns of the tables the programs make: a cell editor takes no more characters.
#pragma once

#include <QString>

class DataSetModel;

// Gives every column of the model whose field has a size in the table (as the sign-up and health tables were first
// laid out; the table's name in any letter case) that size as the most characters its editors take.
void limitToFieldSizes(DataSetModel& model, const QString& table);
