// The search's last step: of records whose image positions lie within 3
// pixels of an earlier one (squared distance 9 or less), the later one is
// replaced by the array's last record and the slot is examined again. The
// last record itself is never removed. Returns the new count.
#pragma once

#include "tarvik.h"

namespace tarvik {

int removeCloseDuplicates(SuspectRecord* records, int count);

}  // namespace tarvik
