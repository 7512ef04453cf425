// Fills the student-card workbooks: one block per student with data, photo, scores, remarks and movements.
#pragma once

#include "cards/CardWorkbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Fills the student-card workbooks: a copy of the primary or secondary card template with one block per student,
// holding his personal data and photo, résumé, family, the scores of the final examinations of his school years,
// the yearly remarks and attendance, and the sentences of his suspension, resumption, transfer or leaving.
namespace student_cards {

enum class Kind { Primary, Secondary };

// What the window needs of a kind: its template and default file name, and the size of its block.
struct KindInfo {
    QString templateFile; // in SysExcel
    QString defaultName;  // of the target file
    int blockRows = 0;
    int lastColumn = 0;
    int schoolYears = 0;
};
KindInfo kindInfo(Kind kind);

// The top unit (titleText) heads every block in A1, with "学籍卡片".
struct Job : card_workbook::Job {
    Kind kind = Kind::Primary;
};

// Writes job.target only when every step succeeded; a failure leaves whatever was there as it was.
card_workbook::Result generate(const QSqlDatabase& data, const Job& job, const card_workbook::Progress& progress);

} // namespace student_cards
