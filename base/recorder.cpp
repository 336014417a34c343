// The one recorder of the process; null unless an option sets it.
#include "base/recorder.h"

Recorder* recorder = nullptr;
