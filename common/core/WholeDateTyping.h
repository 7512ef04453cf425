// Date fields that take a date typed whole ("2026-09-01"), besides their usual entry section by section.
#pragma once

class QDateEdit;

// A date typed whole into the field, such as "2026-09-01" or "2026/9/1", is taken as that date, wherever the cursor
// stood: Qt's field takes typed digits section by section and, with the cursor in another section or a separator
// typed after a full section, spreads a whole date over the wrong sections. The date is taken once its day has two
// digits, or, with a one-digit month or day, when Enter is pressed or the field is left. Shorter typing (a day alone)
// goes into its section as before.
void takeWholeTypedDates(QDateEdit* field);
