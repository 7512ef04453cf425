// The batch entry "批量录入向导" of the health-card window: the same values into chosen card rows.
#pragma once

#include "rollkeep/base/LMultIpt.h"

class TCardWindow;

// The batch entry of the health-card window "批量录入向导": as the card batch entry, with a column offering the
// values of the code class named like its title.
class TDJKGLPLF : public TLMultIptF {
    Q_OBJECT
public:
    explicit TDJKGLPLF(TCardWindow* health);
};
