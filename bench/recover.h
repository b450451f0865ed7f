// zvtool recover: rebuilds a damaged database from what its records themselves hold.
//
// The dictionary and the index definitions are taken from the damaged file (zolva/check.h); every slot of
// every data block whose record CRC holds is a record to keep. A new file of the same block size, fields
// and indexes is made beside the original, the kept records are inserted into it (the library then builds
// the record count, the data list, the free-slot chain and every index), each auto-increment counter is
// set to the larger of its old value and the largest value kept, and the new file is checked. Only then is
// the original renamed to FILE.damaged (FILE.damaged.1, ... when that exists) and the new file put in its
// place. What could not be kept is reported line by line.
#pragma once

#include <string>
#include <vector>

namespace zvtool {

struct RecoverReport {
  int64_t kept = 0;
  std::vector<std::string> dropped;  // one line per record or index that could not be carried over
  std::string kept_original;         // where the damaged original now is
  std::string error;                 // non-empty: nothing was changed, and this says why
};

RecoverReport Recover(const std::string& file);

}  // namespace zvtool
