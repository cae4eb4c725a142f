#include "dialogue/run.h"

int main() { return RunProgram(); }
