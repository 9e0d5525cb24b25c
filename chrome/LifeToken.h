#pragma once
// The life token lives beside the call-out guard, for every library to use.
#include "runtime/CallOut.h"
