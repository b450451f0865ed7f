// The stand-in PC as the target of a script: input goes to its keyboard buffer and mouse driver, pixels
// and snapshots come from its visible screen.
#pragma once

#include "script_player.h"

namespace host {

ScriptTarget& MachineTarget();

}  // namespace host
