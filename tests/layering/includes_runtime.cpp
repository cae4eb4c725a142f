// Compiles in a target that links the runtime: a layer may include the
// layers below it.
#include "runtime/x87.h"
