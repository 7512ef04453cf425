// The batch entry "批量录入向导" of the student-card window: the same values into chosen card rows.
#pragma once

#include "rollkeep/base/LMultIpt.h"

class TCardWindow;

// The batch entry of the card window "批量录入向导": values for chosen columns of chosen card rows of the active
// table; a column offers the values of its dictionary code class.
class TDKpglPLF : public TLMultIptF {
    Q_OBJECT
public:
    explicit TDKpglPLF(TCardWindow* cards);
};

// What a batch entry of a card window works on: its active grid and rows, each listed by student number and name,
// the values written into the rows (the card window's save writes them).
BatchEntrySource cardBatchSource(TCardWindow* cards);
