// Compiles only in a target that links the dialogue: another face may
// not include it.
#include "dialogue/dialogue.h"
