#include "debug/CDebuggerState.h"
