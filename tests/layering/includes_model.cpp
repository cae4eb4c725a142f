// Compiles only in a target that links the model: a layer below it may
// not include it.
#include "model/meanfield.h"
