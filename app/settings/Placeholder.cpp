#include "platform/foundation/Clock.h"
