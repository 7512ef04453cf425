// Fills the photo sheet workbook: pages of students' photos with their numbers and names.
#pragma once

#include "cards/CardWorkbook.h"

#include <QSqlDatabase>
#include <QVector>

// Fills the photo sheet: pages of 10 rows (columns A to I), each with up to 24 students in three groups of eight,
// a photo row, a number row and a name row per group.
namespace photo_sheet {

constexpr int kPageRows = 10;
constexpr int kLastColumn = 8; // I
constexpr int kPerPage = 24;

// The top unit (titleText) heads every page in A1, with "学生照片表".
using Job = card_workbook::Job;

// Where the student at position q stands: the photo cell; the number and the name are the two cells below it.
struct Place {
    int row = 0;
    int column = 0;
};
Place placeOf(int q);

// Writes job.target only when every step succeeded; a failure leaves whatever was there as it was.
card_workbook::Result generate(const QSqlDatabase& data, const Job& job, const card_workbook::Progress& progress);

} // namespace photo_sheet
